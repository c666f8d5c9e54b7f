#include "platform/scene/ScenePool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DRAVIK_SCENE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIK_SCENE_POOL_OFF 1
#endif
#endif

namespace Dravik {

void* BlockPool::Take(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    ++takes_;
    const std::size_t k = ClassOf(size);
    std::vector<void*>& free = free_[k];
    if (free.empty()) return Carve(k);
    void* block = free.back();
    free.pop_back();
    // A level is made tens of thousands of blocks at a time from blocks the last level's
    // destruction left cold: the next one is asked for now, while the caller fills this.
    if (!free.empty()) __builtin_prefetch(free.back(), 1);
    return block;
}

void BlockPool::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    free_[ClassOf(size)].push_back(block); // within the room made when it was carved
}

BlockPool::~BlockPool() {
    while (slabs_) {
        char* before = *reinterpret_cast<char**>(slabs_);
        std::free(slabs_);
        slabs_ = before;
    }
}

void* BlockPool::Carve(std::size_t k) {
    const std::size_t rounded = (k + 1) * kStep;
    // Room in the free list for this block before it exists: Give never grows a list.
    std::vector<void*>& free = free_[k];
    if (free.capacity() < carved_[k] + 1) free.reserve(std::max<std::size_t>(64, (carved_[k] + 1) * 2));
    ++carved_[k];
    // What is left of a slab too small for this block stays unused: blocks of one
    // class fill it first, so little is left over.
    if (slabLeft_ < rounded) {
        auto* slab = static_cast<char*>(std::malloc(kSlab));
        if (!slab) throw std::bad_alloc();
        *reinterpret_cast<char**>(slab) = slabs_; // the link, in the slab's first step
        slabs_ = slab;
        slab_ = slab + kStep;
        slabLeft_ = kSlab - kStep;
    }
    void* block = slab_;
    slab_ += rounded;
    slabLeft_ -= rounded;
    return block;
}

namespace ScenePool {

#ifndef DRAVIK_SCENE_POOL_OFF
namespace {
// Per thread, so no lock: a block given back on another thread joins that thread's lists.
// Never destroyed, on purpose: blocks may outlive their thread, and objects that static
// storage keeps give theirs back after the thread's own storage is gone. A plain pointer
// made on first use: a thread-local with a dynamic start would be checked through a
// call at every one of a level's hundred thousand takes and gives.
thread_local BlockPool* pool = nullptr;
[[gnu::noinline]] BlockPool& StartPool() { return *(pool = new BlockPool); }
inline BlockPool& Pool() {
    BlockPool* p = pool;
    return p ? *p : StartPool();
}
} // namespace
#endif

void* Take(std::size_t size) {
#ifdef DRAVIK_SCENE_POOL_OFF
    return ::operator new(size);
#else
    return Pool().Take(size);
#endif
}

void Give(void* block, std::size_t size) noexcept {
#ifdef DRAVIK_SCENE_POOL_OFF
    (void)size;
    ::operator delete(block);
#else
    Pool().Give(block, size);
#endif
}

uint64_t Takes() {
#ifdef DRAVIK_SCENE_POOL_OFF
    return 0; // every block went through operator new, which counts itself
#else
    return Pool().Takes();
#endif
}

} // namespace ScenePool
} // namespace Dravik
