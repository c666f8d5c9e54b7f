// Original -> copy, for the objects and components of one copy of a scene part: filled
// as the copy is made, then asked once per reference the copied fields hold (or, with
// `V` a number, original -> its place in a kept list of originals). Open
// addressing over a power-of-two table, so a level of tens of thousands of objects is
// entered and looked up without a sort and without an allocation per entry; Clear keeps
// the room for the next copy and costs what was entered, not the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravik {

template <class T, class V = T*>
class PointerMap {
public:
    // Enters `copy` for `original` (each original is entered once per copy).
    void Insert(const T* original, V copy) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        used_.push_back(static_cast<uint32_t>(Place(original, copy)));
        ++count_;
    }
    // The copy made of `original`, or V{} (null) when it was not copied.
    V Find(const T* original) const {
        if (!original || slots_.empty()) return V{};
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash(original) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.original == original) return s.copy;
            if (!s.original) return V{};
        }
    }
    size_t Size() const { return count_; }
    void Clear() {
        if (count_ == 0) return;
        for (uint32_t at : used_) slots_[at] = Slot{};
        used_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        const T* original = nullptr;
        V copy{};
    };
    static size_t Hash(const T* p) {
        // Objects sit at least 16 bytes apart: the low bits say nothing; a multiply
        // spreads the rest over the table.
        const uint64_t x = reinterpret_cast<uintptr_t>(p) >> 4;
        return static_cast<size_t>((x * 0x9E3779B97F4A7C15ull) >> 17);
    }
    size_t Place(const T* original, V copy) {
        const size_t mask = slots_.size() - 1;
        size_t i = Hash(original) & mask;
        while (slots_[i].original && slots_[i].original != original) i = (i + 1) & mask;
        slots_[i] = Slot{original, copy};
        return i;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        used_.clear();
        for (const Slot& s : old)
            if (s.original) used_.push_back(static_cast<uint32_t>(Place(s.original, s.copy)));
    }

    std::vector<Slot> slots_;
    std::vector<uint32_t> used_; // the slots entered since the last Clear
    size_t count_ = 0;
};

} // namespace Dravik
