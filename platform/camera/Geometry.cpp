/*
 * Builds the matrices that carry points from object to world to view to clip space, and the box
 * and plane tests used for visibility. Matrices act on column vectors, so in a product the
 * right-hand one applies first, and projection times view takes world points to clip space.
 * Frustum planes are read straight out of such a product, which puts them in the space its input
 * points are in. Boxes are tested by centre and half sizes, without visiting corners.
 */
#include "platform/camera/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Dravik {

Mat4 Mat4::TRS(Vec3 p, Quat q, Vec3 s) {
    // The columns are the rotated axes, each scaled by its own factor, followed by the
    // translation.
    Vec3 r = q * Vec3{s.x, 0, 0};
    Vec3 u = q * Vec3{0, s.y, 0};
    Vec3 f = q * Vec3{0, 0, s.z};
    Mat4 out;
    out.m[0] = r.x, out.m[1] = r.y, out.m[2] = r.z, out.m[3] = 0;
    out.m[4] = u.x, out.m[5] = u.y, out.m[6] = u.z, out.m[7] = 0;
    out.m[8] = f.x, out.m[9] = f.y, out.m[10] = f.z, out.m[11] = 0;
    out.m[12] = p.x, out.m[13] = p.y, out.m[14] = p.z, out.m[15] = 1;
    return out;
}

Mat4 Mat4::Perspective(float fovY, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
    Mat4 o;
    // A new Mat4 is the identity; clearing it matters for the bottom-right element, which must be
    // 0 so that w becomes -z alone.
    for (float& v : o.m) v = 0;
    o.At(0, 0) = t / aspect;
    o.At(1, 1) = t;
    // Maps view z = -n to depth -1 and z = -f to 1. With n = 1 and f = 3 the two terms are -2 and
    // -3: z = -3 gives 6 - 3 = 3, and divided by w = 3 that is 1.
    o.At(2, 2) = -(f + n) / (f - n);
    o.At(2, 3) = -2.0f * f * n / (f - n);
    o.At(3, 2) = -1.0f;
    return o;
}

Mat4 Mat4::Orthographic(float halfHeight, float aspect, float n, float f) {
    // Starts from the identity and keeps its last row, so w stays 1 and the divide changes
    // nothing.
    Mat4 o;
    o.At(0, 0) = 1.0f / (halfHeight * aspect);
    o.At(1, 1) = 1.0f / halfHeight;
    o.At(2, 2) = -2.0f / (f - n);
    o.At(2, 3) = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::View(Vec3 eye, Quat rotation) {
    // View space looks down -z: x = right, y = up, z = -forward.
    Vec3 r = rotation * Vec3::Right(), u = rotation * Vec3::Up(), f = rotation * Vec3::Forward();
    Mat4 o;
    // The inverse of the eye's placement: the axes go into rows, which undoes the rotation, and
    // each last element subtracts the eye's position along that axis. The third row is negated,
    // hence its positive dot product.
    o.At(0, 0) = r.x, o.At(0, 1) = r.y, o.At(0, 2) = r.z, o.At(0, 3) = -Vec3::Dot(r, eye);
    o.At(1, 0) = u.x, o.At(1, 1) = u.y, o.At(1, 2) = u.z, o.At(1, 3) = -Vec3::Dot(u, eye);
    o.At(2, 0) = -f.x, o.At(2, 1) = -f.y, o.At(2, 2) = -f.z, o.At(2, 3) = Vec3::Dot(f, eye);
    return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(r, k) * b.At(k, c);
            o.At(r, c) = s;
        }
    return o;
}

void Mat4::Transform4(Vec3 p, float out[4]) const {
    for (int r = 0; r < 4; ++r) out[r] = At(r, 0) * p.x + At(r, 1) * p.y + At(r, 2) * p.z + At(r, 3);
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    float v[4];
    Transform4(p, v);
    // Only an exact zero is replaced; a negative w is kept, so points behind the eye come out
    // mirrored.
    float w = v[3] != 0 ? v[3] : 1e-20f;
    return {v[0] / w, v[1] / w, v[2] / w};
}

Vec3 Mat4::MultiplyPointAffine(Vec3 p) const {
    float v[4];
    Transform4(p, v);
    return {v[0], v[1], v[2]};
}

Vec3 Mat4::MultiplyVector(Vec3 d) const {
    return {At(0, 0) * d.x + At(0, 1) * d.y + At(0, 2) * d.z, At(1, 0) * d.x + At(1, 1) * d.y + At(1, 2) * d.z,
            At(2, 0) * d.x + At(2, 1) * d.y + At(2, 2) * d.z};
}

void Bounds::Encapsulate(Vec3 p) {
    // Both corners are taken before the box is overwritten. The old box always stays included, so
    // its starting value counts.
    Vec3 lo = Vec3::Min(Min(), p), hi = Vec3::Max(Max(), p);
    *this = FromMinMax(lo, hi);
}

void Bounds::Encapsulate(const Bounds& b) {
    Vec3 lo = Vec3::Min(Min(), b.Min()), hi = Vec3::Max(Max(), b.Max());
    *this = FromMinMax(lo, hi);
}

bool Bounds::Contains(Vec3 p) const {
    Vec3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vec3 a0 = Min(), a1 = Max(), b0 = b.Min(), b1 = b.Max();
    // Boxes that merely touch count as intersecting, since the comparisons include equality.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Bounds Bounds::Transformed(const Mat4& m) const {
    // Centre moves as a point; the half sizes through the absolute matrix.
    Vec3 c = m.MultiplyPointAffine(center);
    Vec3 e;
    // Absolute values add up each axis's largest contribution, whatever the signs. A cube with
    // half sizes 1 turned 45 degrees about z gets x and y half sizes of about 1.414, while z stays
    // 1.
    e.x = std::fabs(m.At(0, 0)) * extents.x + std::fabs(m.At(0, 1)) * extents.y + std::fabs(m.At(0, 2)) * extents.z;
    e.y = std::fabs(m.At(1, 0)) * extents.x + std::fabs(m.At(1, 1)) * extents.y + std::fabs(m.At(1, 2)) * extents.z;
    e.z = std::fabs(m.At(2, 0)) * extents.x + std::fabs(m.At(2, 1)) * extents.y + std::fabs(m.At(2, 2)) * extents.z;
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

Frustum Frustum::FromMatrix(const Mat4& vp) {
    Frustum f;
    auto row = [&](int r, float out[4]) {
        for (int c = 0; c < 4; ++c) out[c] = vp.At(r, c);
    };
    float r0[4], r1[4], r2[4], r3[4];
    row(0, r0), row(1, r1), row(2, r2), row(3, r3);
    auto make = [](const float a[4], const float b[4], float sign) {
        Plane p;
        // A clip-space point is inside when -w <= x <= w, and likewise for y and z. So w + x >= 0
        // gives the left plane as row 3 plus row 0, and w - x >= 0 the right one as row 3 minus
        // row 0.
        p.normal = {a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2]};
        p.distance = a[3] + sign * b[3];
        float len = p.normal.Length();
        // Unit normals make SignedDistance a true distance; a zero normal is left as it is to
        // avoid dividing by 0.
        if (len > 0) {
            p.normal = p.normal / len;
            p.distance /= len;
        }
        return p;
    };
    f.planes[0] = make(r3, r0, 1);  // left
    f.planes[1] = make(r3, r0, -1); // right
    f.planes[2] = make(r3, r1, 1);  // bottom
    f.planes[3] = make(r3, r1, -1); // top
    f.planes[4] = make(r3, r2, 1);  // near
    f.planes[5] = make(r3, r2, -1); // far
    return f;
}

bool Frustum::Intersects(const Bounds& b) const {
    for (const Plane& p : planes) {
        // How far the box extends along the normal. With normal (1, 0, 0), half size 2 and the
        // centre 1.5 outside, the sum is 0.5 and the box is kept.
        float reach = std::fabs(p.normal.x) * b.extents.x + std::fabs(p.normal.y) * b.extents.y +
                      std::fabs(p.normal.z) * b.extents.z;
        if (p.SignedDistance(b.center) + reach < 0) return false;
    }
    return true;
}

bool Frustum::Contains(Vec3 pt) const {
    for (const Plane& p : planes)
        if (p.SignedDistance(pt) < 0) return false;
    return true;
}

} // namespace Dravik
