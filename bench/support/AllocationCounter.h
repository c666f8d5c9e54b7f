// Counts heap allocations: every call of malloc, calloc, realloc, the aligned ones and
// the global operator new, whoever makes it (the game, Bullet, the GL driver, SDL).
// The C allocator is interposed (the program's own malloc resolves first, also for the
// shared libraries) and forwards to glibc's; operator new counts itself and takes
// glibc's malloc directly, so each allocation counts once. Include it in exactly one source file of a benchmark
// program; read AllocationCount() before and after.
// A program that wants to see where allocations come from sets OnAllocation(hook): the
// hook is called with each allocation's size (not for the allocations it makes itself)
// until the program sets another or null.
// The GL driver's own allocations (a software driver makes hundreds a frame; a phone's
// makes others) can be told apart: after CountGlDriverApart() those made from the
// driver's libraries are counted in GlDriverAllocationCount() instead.
// Under AddressSanitizer (which owns malloc) only operator new is counted.
// Blocks the scene pool hands out (scene objects, components, their tokens) are counted
// as the operator new calls they stand for; the hook does not see them.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <new>

#include "platform/scene/ScenePool.h"

namespace BenchAlloc {
inline std::atomic<std::size_t> g_count{0}, g_driverCount{0};
inline void (*g_onAllocation)(std::size_t size) = nullptr;

// The address ranges of the GL driver's loaded code.
struct Range {
    std::uintptr_t begin, end;
};
inline Range g_driver[32];
inline int g_driverRanges = 0;

inline bool FromDriver(const void* caller) {
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    for (int i = 0; i < g_driverRanges; ++i)
        if (at >= g_driver[i].begin && at < g_driver[i].end) return true;
    return false;
}

inline void Counted(std::size_t size, const void* caller) {
    if (g_driverRanges > 0 && FromDriver(caller)) {
        g_driverCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    g_count.fetch_add(1, std::memory_order_relaxed);
    if (auto* hook = g_onAllocation) {
        g_onAllocation = nullptr;
        hook(size);
        g_onAllocation = hook;
    }
}
} // namespace BenchAlloc

// The scene pool's blocks count too: each stands for an operator new it saved.
inline std::size_t AllocationCount() {
    return BenchAlloc::g_count.load(std::memory_order_relaxed) + static_cast<std::size_t>(Dravik::ScenePool::Takes());
}
inline std::size_t GlDriverAllocationCount() { return BenchAlloc::g_driverCount.load(std::memory_order_relaxed); }

// Call once the GL context is made (the driver is loaded then): the libraries of GL,
// EGL, the DRI drivers and the compiler behind them count apart from then on.
inline void CountGlDriverApart() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            const char* base = std::strrchr(name, '/');
            base = base ? base + 1 : name;
            const bool driver = std::strstr(base, "_dri.so") || std::strstr(base, "libGL") ||
                                std::strstr(base, "libEGL") || std::strstr(base, "libgallium") ||
                                std::strstr(base, "libLLVM") || std::strstr(base, "libglapi") ||
                                std::strstr(base, "libdrm") || std::strstr(base, "libgbm");
            if (!driver) return 0;
            for (int i = 0; i < info->dlpi_phnum && BenchAlloc::g_driverRanges < 32; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
                const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                BenchAlloc::g_driver[BenchAlloc::g_driverRanges++] = {begin, begin + ph.p_memsz};
            }
            return 0;
        },
        nullptr);
}
inline void OnAllocation(void (*hook)(std::size_t size)) { BenchAlloc::g_onAllocation = hook; }

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
    BenchAlloc::Counted(size, __builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    BenchAlloc::Counted(n * size, __builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    BenchAlloc::Counted(size, __builtin_return_address(0));
    return __libc_realloc(p, size);
}
void* reallocarray(void* p, std::size_t n, std::size_t size) noexcept {
    if (size && n > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    BenchAlloc::Counted(n * size, __builtin_return_address(0));
    return __libc_realloc(p, n * size);
}
void free(void* p) noexcept { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    BenchAlloc::Counted(size, __builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    BenchAlloc::Counted(size, __builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    BenchAlloc::Counted(size, __builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// GCC pairs the inlined malloc with the operator delete below and warns of a mismatch
// that is not there: every block from this operator new is freed with free().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Counted here with its own caller (a C++ part of a driver counts as the driver).
void* operator new(std::size_t size) {
    BenchAlloc::Counted(size, __builtin_return_address(0));
#if defined(__SANITIZE_ADDRESS__)
    void* p = std::malloc(size ? size : 1);
#else
    void* p = __libc_malloc(size ? size : 1);
#endif
    if (p) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
