// The math a pose runs on every bone every frame, kept inline so the pose loops hold a
// rotation in one vector register from the sample to the write instead of passing it
// through memory to and from out-of-line calls. Normalized and Slerp are the core's
// Quat::Normalized and Quat::Slerp on a vector register: the same float operations in
// the same order, so they give the same result bit for bit. Sines
// and cosines go through the same library calls. A vector operation here works on each
// component alone, exactly as the four scalar operations it stands for.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/Math.h"

namespace Dravik::pose {

using Float4 = float __attribute__((vector_size(16)));
using Bits4 = int32_t __attribute__((vector_size(16)));

// A Quat is its four floats in this order, nothing else: one move each way.
static_assert(sizeof(Quat) == sizeof(Float4));
inline Float4 Load(const Quat& q) { return std::bit_cast<Float4>(q); }
inline Quat Store(Float4 v) { return std::bit_cast<Quat>(v); }

inline float Dot(Float4 a, Float4 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// Equal bit patterns (a -0 is not a 0, a NaN equals itself).
inline bool SameBits(Float4 a, Float4 b) {
#if defined(__SSE2__)
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b));
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    Bits4 d = reinterpret_cast<Bits4>(a) ^ reinterpret_cast<Bits4>(b);
    return (d[0] | d[1] | d[2] | d[3]) == 0;
#endif
}

// Quat::Normalized.
inline Float4 Normalized(Float4 q) {
    float len = std::sqrt(Dot(q, q));
    if (len < 1e-12f) return Float4{0, 0, 0, 1};
    return q / len;
}

// Quat::Slerp.
inline Float4 Slerp(Float4 a, Float4 b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    if (d < 0) {
        b = -b;
        d = -d;
    }
    if (d > 0.9995f) return Normalized(a + (b - a) * t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Normalized(a * wa + b * wb);
}

} // namespace Dravik::pose
