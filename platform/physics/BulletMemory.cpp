#include "platform/physics/BulletMemory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

namespace Dravik {

namespace {

constexpr size_t kGrain = 16;                 // block sizes are multiples of this
constexpr size_t kClasses = 32;               // so the pool holds blocks up to 512 bytes
constexpr size_t kHeader = kGrain;            // a block's size class, before what it holds
constexpr size_t kChunkBytes = 64 * 1024;     // what the pool asks the system for at a time

struct Pool {
    std::array<void*, kClasses + 1> free{};   // per size class, a list linked through the blocks
    std::vector<std::pair<char*, char*>> chunks; // where the pool's blocks live, by address
    char* cursor = nullptr;                   // the unused end of the newest chunk
    char* end = nullptr;
    size_t allocations = 0;      // every request
    size_t freshAllocations = 0; // requests met with new memory
};

// Made once and never taken down: Bullet objects may outlive every static at exit.
Pool& ThePool() {
    static Pool* pool = [] {
        auto* p = new Pool();
        p->chunks.reserve(256);
        return p;
    }();
    return *pool;
}

bool InPool(const Pool& pool, const void* p) {
    const char* c = static_cast<const char*>(p);
    auto it = std::upper_bound(pool.chunks.begin(), pool.chunks.end(), c,
                               [](const char* x, const std::pair<char*, char*>& chunk) { return x < chunk.first; });
    return it != pool.chunks.begin() && c < (it - 1)->second;
}

void* Allocate(size_t size) {
    Pool& pool = ThePool();
    ++pool.allocations;
    const size_t sizeClass = (std::max<size_t>(size, 1) + kGrain - 1) / kGrain;
    if (void* block = sizeClass <= kClasses ? pool.free[sizeClass] : nullptr) {
        pool.free[sizeClass] = *static_cast<void**>(block);
        return block;
    }
    ++pool.freshAllocations;
    if (sizeClass > kClasses) return std::malloc(size);
    const size_t bytes = kHeader + sizeClass * kGrain;
    if (static_cast<size_t>(pool.end - pool.cursor) < bytes) {
        auto* chunk = static_cast<char*>(std::malloc(kChunkBytes));
        if (!chunk) return nullptr;
        const std::pair<char*, char*> range{chunk, chunk + kChunkBytes};
        pool.chunks.insert(std::upper_bound(pool.chunks.begin(), pool.chunks.end(), range), range);
        pool.cursor = chunk;
        pool.end = chunk + kChunkBytes;
    }
    char* block = pool.cursor + kHeader;
    pool.cursor += bytes;
    *reinterpret_cast<size_t*>(block - kHeader) = sizeClass;
    return block;
}

void Free(void* p) {
    if (!p) return;
    Pool& pool = ThePool();
    if (!InPool(pool, p)) {
        std::free(p); // a large block, or one Bullet got before the pool
        return;
    }
    const size_t sizeClass = *reinterpret_cast<size_t*>(static_cast<char*>(p) - kHeader);
    *static_cast<void**>(p) = pool.free[sizeClass];
    pool.free[sizeClass] = p;
}

} // namespace

void KeepBulletMemory() {
    static const bool kept = [] {
        ThePool();
        btAlignedAllocSetCustom(&Allocate, &Free);
        return true;
    }();
    (void)kept;
}

size_t BulletAllocations() { return ThePool().allocations; }

size_t BulletFreshAllocations() { return ThePool().freshAllocations; }

} // namespace Dravik
