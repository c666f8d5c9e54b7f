// Working memory for stb_truetype while one glyph is baked (its outline, edges, active
// edges, scanlines, the coverage bitmap): one block kept by the font and handed out
// front to back, then forgotten at once when the next glyph starts. A label that grows
// through a new pixel size mid-game bakes glyphs in a played frame; with this the heap is
// not asked. A glyph that needs more than the block (a huge, intricate outline) takes the
// rest from the heap, and gives it back there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Dravik {

class GlyphScratch {
public:
    // Room for a 256-pixel glyph's coverage and its rasterizer's edge blocks (about 26 KB).
    static constexpr std::size_t kBytes = 192 * 1024;

    GlyphScratch() : block_(new Block) {} // not cleared: pages are touched only as glyphs need them
    GlyphScratch(const GlyphScratch&) = delete;
    GlyphScratch& operator=(const GlyphScratch&) = delete;

    // `n` bytes, 16-aligned; null only when the heap is out of memory too.
    void* Take(std::size_t n) {
        const std::size_t rounded = (n + 15) & ~std::size_t{15};
        if (rounded >= n && rounded <= kBytes - used_) {
            void* p = block_->bytes + used_;
            used_ += rounded;
            return p;
        }
        return std::malloc(n);
    }
    // Memory from the block comes back with Reset(); the heap's goes back now.
    void Give(void* p) {
        if (p && !InBlock(p)) std::free(p);
    }
    // Forgets everything handed out from the block (start of a glyph).
    void Reset() { used_ = 0; }

private:
    bool InBlock(const void* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p), begin = reinterpret_cast<std::uintptr_t>(block_->bytes);
        return at >= begin && at < begin + kBytes;
    }
    struct Block {
        alignas(16) unsigned char bytes[kBytes];
    };
    std::unique_ptr<Block> block_;
    std::size_t used_ = 0;
};

} // namespace Dravik
