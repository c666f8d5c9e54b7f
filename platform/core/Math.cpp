/*
 * Vector, quaternion and colour arithmetic, with angles taken and returned in degrees and turned
 * into radians around the trigonometric calls. Inputs too short to have a direction get a fixed
 * answer, such as a zero angle or the identity, in place of a division by zero. Euler composes
 * three AngleAxis turns, LookRotation falls back on FromToRotation, and RotateTowards measures
 * with Angle and moves with Slerp.
 */
#include "platform/core/Math.h"

#include <algorithm>

namespace Dravik {

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // Takes the shorter way round: from 10 to 350 the difference is 340, which becomes -20.
    // Exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// ---- Vec2 ----
bool Vec2::operator==(Vec2 o) const { return (*this - o).SqrLength() < 1e-10f; }

Vec2 Vec2::Normalized() const {
    float len = Length();
    return len > 0.00001f ? *this / len : Zero();
}

Vec2 Vec2::Lerp(Vec2 a, Vec2 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}

float Vec2::Angle(Vec2 from, Vec2 to) {
    float den = std::sqrt(from.SqrLength() * to.SqrLength());
    if (den < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1 or -1, where acos would give NaN, hence the
    // clamp.
    return std::acos(Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float Vec2::SignedAngle(Vec2 from, Vec2 to) {
    // The sign of the 2D cross product: counter-clockwise is positive with y up. Parallel and
    // opposite vectors count as positive, so a half turn reads 180.
    float sign = (from.x * to.y - from.y * to.x) >= 0.0f ? 1.0f : -1.0f;
    return Angle(from, to) * sign;
}

Vec2 Vec2::ClampLength(Vec2 v, float maxLength) {
    float sq = v.SqrLength();
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

// ---- Vec3 ----
bool Vec3::operator==(Vec3 o) const { return (*this - o).SqrLength() < 1e-10f; }

Vec3 Vec3::Lerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}

// Direction and length are blended apart: the direction turns at an even rate while the length
// changes linearly. Halfway from (2, 0, 0) to (0, 4, 0) is a vector of length 3 at 45 degrees.
Vec3 Vec3::Slerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    float la = a.Length(), lb = b.Length();
    float len = la + (lb - la) * t;
    if (la < 1e-7f || lb < 1e-7f) return LerpUnclamped(a, b, t);
    Vec3 ua = a / la, ub = b / lb;
    float cosTheta = Clamp(Dot(ua, ub), -1.0f, 1.0f);
    float theta = std::acos(cosTheta);
    if (theta < 1e-6f) return ua * len;
    Vec3 dir;
    float sinTheta = std::sin(theta);
    // Small angles have already returned, so a vanishing sine here means nearly 180 degrees, where
    // the weights below would divide by almost zero.
    if (sinTheta < 1e-6f) {
        // Opposite directions: any plane will do; turn through one perpendicular to ua.
        Vec3 axis = Cross(ua, std::fabs(ua.y) < 0.99f ? Up() : Right()).Normalized();
        dir = Quat::AngleAxis(theta * t * kRad2Deg, axis) * ua;
    } else {
        float wa = std::sin((1.0f - t) * theta) / sinTheta;
        float wb = std::sin(t * theta) / sinTheta;
        dir = (ua * wa + ub * wb).Normalized();
    }
    return dir * len;
}

float Vec3::Angle(Vec3 from, Vec3 to) {
    float den = std::sqrt(from.SqrLength() * to.SqrLength());
    if (den < 1e-15f) return 0.0f;
    return std::acos(Clamp(Dot(from, to) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float Vec3::SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float sign = Dot(axis, Cross(from, to)) >= 0.0f ? 1.0f : -1.0f;
    return Angle(from, to) * sign;
}

Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float sq = d.SqrLength();
    // The zero test comes first so that the division below never meets a zero distance. A negative
    // maxDistance skips the arrival test and moves away from the target.
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
    return current + d / std::sqrt(sq) * maxDistance;
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 normal) {
    float sq = normal.SqrLength();
    if (sq < 1e-15f) return v;
    // Dividing by the squared length means the normal need not be of unit length.
    return v - normal * (Dot(v, normal) / sq);
}

Vec3 Vec3::ClampLength(Vec3 v, float maxLength) {
    float sq = v.SqrLength();
    if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
    return v;
}

Vec3 Vec3::Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Vec3::Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// ---- Quat ----
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    if (n.SqrLength() == 0.0f) return Identity();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y about fixed axes: q = qy * qx * qz.
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}

bool Quat::operator==(Quat o) const { return Dot(*this, o) > 0.999999f; }

static float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which is folded back to 0 to
    // keep the result below a full turn.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz. Row 1, column 2 of R is -sin(x).
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // With x at 90 or -90 degrees, y and z turn about the same line and cannot be told apart, so
    // the whole turn is given to y and z is 0.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(kPi / 2.0f, sinX);
        ey = 2.0f * std::atan2(q.y, q.w);
        ez = 0.0f;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrLength() == 0.0f) return Identity();
    Vec3 r = Vec3::Cross(up, f).Normalized();
    // Forward runs along up, so no sideways axis can be found; the shortest turn from the forward
    // axis is used and up is ignored.
    if (r.SqrLength() == 0.0f) return FromToRotation(Vec3::Forward(), f);
    Vec3 u = Vec3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch solves first for a component that is large enough to divide by, with s four
    // times that component. No turn has trace 3, so s is 4 and w is 1; a half turn about y has
    // trace -1 and takes the m11 branch, where y is 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrLength() == 0.0f || b.SqrLength() == 0.0f) return Identity();
    float d = Vec3::Dot(a, b);
    // For opposite directions the cross product and 1 + d both vanish, so a half turn about a
    // perpendicular axis is built instead; up serves when a itself lies along the x axis.
    if (d < -0.999999f) {
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // The cross product and 1 + d are in the ratio of the half angle's sine and cosine, so
    // normalizing is enough. At 90 degrees both have length 1 and become about 0.707.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

float Quat::Angle(Quat a, Quat b) {
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. Turns under roughly 0.16 degrees read as 0, which makes RotateTowards finish on its
    // target.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    // Negating b keeps its rotation but makes the blend take the shorter arc.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Nearly equal rotations have a sine close to zero, so they are mixed linearly and normalized
    // instead of divided by it.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is a third; a limit beyond the angle stops at the
    // target.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

unsigned Color::ToRGBA8() const {
    // Adding a half rounds to the nearest step, so 0.5 gives 128; the clamp keeps each channel
    // within its byte.
    auto c = [](float v) { return static_cast<unsigned>(Clamp01(v) * 255.0f + 0.5f); };
    return (c(r) << 24) | (c(g) << 16) | (c(b) << 8) | c(a);
}

std::ostream& operator<<(std::ostream& os, Vec2 v) { return os << "(" << v.x << ", " << v.y << ")"; }
std::ostream& operator<<(std::ostream& os, Vec3 v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
std::ostream& operator<<(std::ostream& os, Quat q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

} // namespace Dravik
