// Vectors and rotations of the game world: y is up, +z is forward along the pitch, x is
// sideways. Everything works in single precision, as the physics does. Angles that
// cross this API are in degrees unless a name says Radians.
// Used by the engine and the game alike; it owns nothing and has no state.
#pragma once

#include <cmath>
#include <ostream>

namespace Dravik {

constexpr float kPi = 3.14159265358979f;
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = kPi / 180.0f;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Moves `current` toward `target` by at most `maxDelta`.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// The shortest signed difference of two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// std::fmod(x, length), bit for bit, without the library call in the usual case of a
// positive x up to about a million lengths of a finite length (a distance some laps along
// a path). The whole part of x / length is right in double: a quotient that is not whole
// lies at least 2^-24 from the nearest whole number, far more than the double division
// can be off by. The remainder is then a whole number of the length's last bits below
// the length, so the double subtraction is exact and so is the float it is given as.
inline float Fmod(float x, float length) {
    if (!(x > 0.0f) || !(length > 0.0f) || !(x < length * 0x1p20f)) return std::fmod(x, length);
    if (x < length) return x;
    const double l = length;
    const double whole = static_cast<double>(static_cast<long long>(static_cast<double>(x) / l));
    return static_cast<float>(static_cast<double>(x) - whole * l);
}
// t wrapped into [0, length].
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vec2 Zero() { return {0, 0}; }
    static constexpr Vec2 One() { return {1, 1}; }
    static constexpr Vec2 Right() { return {1, 0}; }
    static constexpr Vec2 Up() { return {0, 1}; }

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Equal when the squared length of the difference is below 1e-10.
    bool operator==(Vec2 o) const;
    bool operator!=(Vec2 o) const { return !(*this == o); }

    float Length() const { return std::sqrt(x * x + y * y); }
    float SqrLength() const { return x * x + y * y; }
    // Zero when the length is 0.00001 or less.
    Vec2 Normalized() const;

    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t);
    // Unsigned angle in degrees; 0 when either vector is (nearly) zero.
    static float Angle(Vec2 from, Vec2 to);
    // Angle with the sign of the 2D cross product; a zero cross product counts as positive.
    static float SignedAngle(Vec2 from, Vec2 to);
    static Vec2 ClampLength(Vec2 v, float maxLength);
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Equal when the squared length of the difference is below 1e-10.
    bool operator==(Vec3 o) const;
    bool operator!=(Vec3 o) const { return !(*this == o); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrLength() const { return x * x + y * y + z * z; }
    // Zero when the length is 0.00001 or less.
    Vec3 Normalized() const;
    Vec2 XY() const { return {x, y}; }

    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b);
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t);
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    // Direction turns through the smaller angle at a uniform rate in t (clamped to
    // [0, 1]); the length goes linearly from |a| to |b|.
    static Vec3 Slerp(Vec3 a, Vec3 b, float t);
    // Unsigned angle in degrees; 0 when either vector is (nearly) zero.
    static float Angle(Vec3 from, Vec3 to);
    // Full 3D angle with the sign of dot(axis, from x to); zero counts as positive.
    static float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
    static Vec3 ClampLength(Vec3 v, float maxLength);
    static Vec3 Min(Vec3 a, Vec3 b);
    static Vec3 Max(Vec3 a, Vec3 b);
    // Heading about up of a horizontal direction, atan2(x, z), in degrees.
    static float HeadingDegrees(Vec3 direction) { return std::atan2(direction.x, direction.z) * kRad2Deg; }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation of `degrees` about `axis` (need not be unit length).
    static Quat AngleAxis(float degrees, Vec3 axis);
    // About fixed axes: z first, then x, then y. (0,0,0) faces +z.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Faces `forward` with `up` kept as close to up as it can be; identity for a zero forward.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static Quat FromToRotation(Vec3 from, Vec3 to);
    // Turns `from` toward `to` by at most `maxDegrees`.
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    static Quat Slerp(Quat a, Quat b, float t);
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quat a, Quat b);

    // Euler angles in degrees, each in [0, 360), in the order Euler() takes them.
    Vec3 EulerAngles() const;
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;

    // q * e applies e in the frame of q.
    Quat operator*(Quat e) const;
    Vec3 operator*(Vec3 v) const;
    // Equal when the dot product exceeds 0.999999.
    bool operator==(Quat o) const;
    bool operator!=(Quat o) const { return !(*this == o); }
};

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color x, Color y, float t) {
        t = Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // 0xRRGGBBAA, each channel rounded to 8 bits.
    unsigned ToRGBA8() const;
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The small ones that every placement and pose goes through, inline so callers keep
// their values in registers (the same operations in the same order as ever).
inline Vec3 Vec3::Normalized() const {
    float len = Length();
    return len > 0.00001f ? *this / len : Zero();
}

inline Vec3 Vec3::Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Quat Quat::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) return Identity();
    return {x / len, y / len, z / len, w / len};
}

inline Quat Quat::operator*(Quat e) const {
    return {w * e.x + x * e.w + y * e.z - z * e.y, w * e.y + y * e.w + z * e.x - x * e.z,
            w * e.z + z * e.w + x * e.y - y * e.x, w * e.w - x * e.x - y * e.y - z * e.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
}

std::ostream& operator<<(std::ostream& os, Vec2 v);
std::ostream& operator<<(std::ostream& os, Vec3 v);
std::ostream& operator<<(std::ostream& os, Quat q);

} // namespace Dravik
