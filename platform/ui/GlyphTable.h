// A font's baked glyphs by key (pixel size and character): open addressing over one kept
// array, so a glyph baked mid-game takes a free slot instead of a new heap node. The array
// doubles (the one allocation) only past half full; the first size holds more glyphs than
// the game's labels bake between two atlas resets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravik {

template <class Glyph>
class GlyphTable {
public:
    explicit GlyphTable(std::size_t slots = 2048) : slots_(RoundUp(slots)) {}

    // The glyph under `key`, or null.
    const Glyph* Find(uint64_t key) const {
        for (std::size_t i = Home(key, slots_.size());; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.glyph;
        }
    }
    // Adds a glyph under a key not in the table yet.
    void Add(uint64_t key, const Glyph& glyph) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(slots_, key, glyph);
        ++count_;
    }
    // Empties the table, keeping its array.
    void Clear() {
        for (Slot& s : slots_) s.used = false;
        count_ = 0;
    }
    std::size_t Size() const { return count_; }

private:
    struct Slot {
        uint64_t key = 0;
        Glyph glyph{};
        bool used = false;
    };
    static std::size_t RoundUp(std::size_t n) {
        std::size_t p = 16;
        while (p < n) p *= 2;
        return p;
    }
    // Fibonacci hashing: keys differ in their low bits (characters) and in bit 32 up (sizes).
    static std::size_t Home(uint64_t key, std::size_t size) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (size - 1);
    }
    static void Place(std::vector<Slot>& slots, uint64_t key, const Glyph& glyph) {
        std::size_t i = Home(key, slots.size());
        while (slots[i].used) i = (i + 1) & (slots.size() - 1);
        slots[i] = Slot{key, glyph, true};
    }
    void Grow() {
        std::vector<Slot> bigger(slots_.size() * 2);
        for (const Slot& s : slots_)
            if (s.used) Place(bigger, s.key, s.glyph);
        slots_.swap(bigger);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace Dravik
