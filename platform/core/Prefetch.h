// Asking for memory ahead of a walk that would otherwise wait for it: a crowd of bodies,
// components or objects is more than the processor keeps at hand, and each visit starts
// by waiting for its item's memory. A walk asks for the item a few places on while it
// works on the current one.
#pragma once

#include <cstddef>

namespace Dravik {

constexpr std::size_t kCacheLine = 64;

// The `lines` cache lines from `p` on. Forced inline: the compiler counts a prefetch as
// doing nothing, so a helper it has not inlined looks like a call without effect, and it
// drops the call.
[[gnu::always_inline]] inline void PrefetchLines(const void* p, std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + kCacheLine * i);
}

// All of an object of type T at `p`.
template <typename T>
[[gnu::always_inline]] inline void PrefetchWhole(const void* p) {
    PrefetchLines(p, (sizeof(T) + kCacheLine - 1) / kCacheLine);
}

} // namespace Dravik
