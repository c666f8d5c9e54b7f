// Memory for scene objects, components and their liveness tokens. A level is made and
// dropped as a whole, tens of thousands of small blocks at a time: blocks of one size
// come from a free list of that size (last given, first taken), carved from large slabs
// that are kept for the next level. A restart thus lays the new level where the old one
// lay, block after block, instead of scattering it over the C heap and paying the
// general allocator's sorting of freed blocks. The free blocks of a size are listed in
// an array beside them, not linked through their own first bytes: a level of a hundred
// thousand blocks is then taken without waiting on each cold block to learn where the
// next one is, and given back without writing to any of them.
// The game's pools never hand their slabs back (a game keeps its largest level's worth). Under
// AddressSanitizer every block goes to the ordinary heap, so a use after free is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravik {

// The free lists and slabs behind the scene pool (one per thread); tests make their own.
class BlockPool {
public:
    static constexpr std::size_t kStep = 16;      // sizes are rounded up to this
    static constexpr std::size_t kLargest = 1024; // larger blocks go to the ordinary heap
    static constexpr std::size_t kSlab = 64 * 1024;

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool(); // frees the slabs: every block taken from them must be given back first

    void* Take(std::size_t size);
    void Give(void* block, std::size_t size) noexcept;
    uint64_t Takes() const { return takes_; } // blocks not sent on to the ordinary heap

private:
    static constexpr std::size_t kClasses = kLargest / kStep;
    static std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }
    void* Carve(std::size_t k);

    // Per size class, the free blocks, the last given last. Each list has room for every
    // block of its size ever carved (made as they are carved), so giving back never
    // allocates, nor fails.
    std::vector<void*> free_[kClasses];
    std::size_t carved_[kClasses] = {}; // blocks of each class carved so far
    char* slab_ = nullptr;  // where the next block is carved
    char* slabs_ = nullptr; // the last slab made; each one's first bytes point at the one before
    std::size_t slabLeft_ = 0;
    uint64_t takes_ = 0;
};

namespace ScenePool {

void* Take(std::size_t size);
void Give(void* block, std::size_t size) noexcept;
// Blocks handed out from the free lists and slabs so far on this thread (large blocks
// and the slabs themselves come from operator new and malloc, which count themselves):
// what an allocation count adds to see the pool's work.
uint64_t Takes();

// For std::allocate_shared: the tokens' control blocks.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
};

} // namespace ScenePool

// A list whose room comes from the scene pool: every object's children and components.
// A level holds tens of thousands of these small blocks; from the general heap each
// would be sorted in and out of its bins at every restart.
template <class T>
using PoolList = std::vector<T, ScenePool::Allocator<T>>;

} // namespace Dravik
