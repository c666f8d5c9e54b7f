// Counts heap allocations by replacing the global operator new. Include it in exactly
// one source file of a benchmark program; read AllocationCount() before and after.
// A program that wants to see where allocations come from sets OnAllocation(hook): the
// hook is called with each allocation's size (not for the allocations it makes itself)
// until the program sets another or null.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace BenchAlloc {
inline std::atomic<std::size_t> g_count{0};
inline void (*g_onAllocation)(std::size_t size) = nullptr;
} // namespace BenchAlloc

inline std::size_t AllocationCount() { return BenchAlloc::g_count.load(std::memory_order_relaxed); }
inline void OnAllocation(void (*hook)(std::size_t size)) { BenchAlloc::g_onAllocation = hook; }

// GCC pairs the inlined malloc with the operator delete below and warns of a mismatch
// that is not there: every block from this operator new is freed with free().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    BenchAlloc::g_count.fetch_add(1, std::memory_order_relaxed);
    if (auto* hook = BenchAlloc::g_onAllocation) {
        BenchAlloc::g_onAllocation = nullptr;
        hook(size);
        BenchAlloc::g_onAllocation = hook;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
