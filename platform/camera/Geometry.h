// 3D geometry the camera and the renderer share: a 4x4 matrix, axis-aligned bounds,
// planes and the six-plane view frustum. Plain values with no state; engine code and
// the game's visibility checks use them.
#pragma once

#include "platform/core/Math.h"

namespace Dravik {

// Column-major 4x4 matrix (m[column * 4 + row]), as the GPU reads it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    // Translation, rotation and scale, applied scale first.
    static Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
    // OpenGL clip conventions (depth -1..1); fovY in degrees.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
    static Mat4 Orthographic(float halfHeight, float aspect, float nearClip, float farClip);
    // World to view space for an eye that looks along its forward (+z of `rotation`).
    static Mat4 View(Vec3 eye, Quat rotation);

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;        // with the perspective divide
    Vec3 MultiplyPointAffine(Vec3 p) const;  // w taken as 1, no divide
    Vec3 MultiplyVector(Vec3 v) const;       // direction: no translation
    // x, y, z, w of M * (p, 1).
    void Transform4(Vec3 p, float out[4]) const;
};

// An axis-aligned box in world units, as a centre and half sizes.
struct Bounds {
    Vec3 center;
    Vec3 extents; // half sizes, each >= 0

    Bounds() = default;
    Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    static Bounds FromMinMax(Vec3 min, Vec3 max) { return Bounds((min + max) * 0.5f, max - min); }

    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    Vec3 Size() const { return extents * 2.0f; }
    void Encapsulate(Vec3 p);
    void Encapsulate(const Bounds& b);
    bool Contains(Vec3 p) const;
    bool Intersects(const Bounds& b) const;
    // The box around this box carried through `m` (all eight corners).
    Bounds Transformed(const Mat4& m) const;
};

// Points p with Dot(normal, p) + distance >= 0 are on the inner side.
struct Plane {
    Vec3 normal;
    float distance = 0;
    float SignedDistance(Vec3 p) const { return Vec3::Dot(normal, p) + distance; }
};

// The six planes of a view volume (left, right, bottom, top, near, far), normals inward.
struct Frustum {
    Plane planes[6];
    // From a view-projection matrix (OpenGL clip conventions).
    static Frustum FromMatrix(const Mat4& viewProjection);
    // True when the box is at least partly inside (a conservative test: a box near a
    // corner outside may still count as visible, never the other way round).
    bool Intersects(const Bounds& b) const;
    bool Contains(Vec3 p) const;
};

} // namespace Dravik
