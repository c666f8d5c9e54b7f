// Four lanes at once for the autopilot's searches: the compiler's vector types do each
// lane's float operation as plain code does it (the same rounding, no fused steps), four
// at a time. A comparison gives -1 in the lanes where it holds and 0 elsewhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Dravik::App::Lanes4 {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));

inline Float4 Load(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Mask4 Load(const int32_t* p) {
    Mask4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }
inline void Store(int32_t* p, Mask4 v) { std::memcpy(p, &v, sizeof v); }
inline Mask4 Bits(Float4 v) {
    Mask4 m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}
// Where `m` holds, `a`; elsewhere `b`.
inline Float4 Select(Mask4 m, Float4 a, Float4 b) {
    const Mask4 bits = (m & Bits(a)) | (~m & Bits(b));
    Float4 v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline Float4 Splat(float f) { return Float4{f, f, f, f}; }
// Square roots are correctly rounded alike in the vector unit and one at a time.
inline Float4 Sqrt(Float4 v) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
inline Float4 Abs(Float4 v) { // the sign bit cleared, as std::fabs does
    const Mask4 bits = Bits(v) & 0x7fffffff;
    Float4 r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}
// std::min and std::max lane by lane: the second when it is less (more), else the first.
// The vector unit's min (max) of (x, y) gives x when x < y (x > y), else y: the same.
inline Float4 Min(Float4 a, Float4 b) {
#if defined(__SSE__)
    return __builtin_ia32_minps(b, a);
#else
    return Select(b < a, b, a);
#endif
}
inline Float4 Max(Float4 a, Float4 b) {
#if defined(__SSE__)
    return __builtin_ia32_maxps(b, a);
#else
    return Select(a < b, b, a);
#endif
}
// Masks hold -1 or 0 in each lane, so their sign bits tell all.
inline bool Any(Mask4 m) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(Float4(m)) != 0; // a cast of the bits, not of the values
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}
inline bool All(Mask4 m) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(Float4(m)) == 0xf;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

} // namespace Dravik::App::Lanes4
