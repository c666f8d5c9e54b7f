/*
 * Derives matrices and point conversions from the object's transform and the lens fields on each
 * call, so nothing needs refreshing after a change. The conversions work directly with the
 * camera's axes and the half extents of the view at a given depth, without going through the
 * matrices. Cameras enter the scene's CameraIndex on construction and leave it on destruction, and
 * Main searches that index.
 */
#include "platform/camera/Camera.h"

#include <cmath>

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Dravik {

void Camera::Describe(Fields<Camera>& f) {
    f.Add("projection", &Camera::projection)
        .Add("fieldOfView", &Camera::fieldOfView)
        .Add("orthographicSize", &Camera::orthographicSize)
        .Add("nearClip", &Camera::nearClip)
        .Add("farClip", &Camera::farClip)
        .Add("aspect", &Camera::aspect);
}

Camera* Camera::Main(const Scene& scene) {
    const CameraIndex* index = scene.FindExtension<CameraIndex>();
    // Cameras that are disabled or inactive stay in the index, so the state is tested at each
    // lookup.
    return index ? index->lenses.First([](const Camera& c) { return c.IsActiveAndEnabled(); }) : nullptr;
}

void Camera::OnConstruct() { CameraIndex::Of(GetScene()).lenses.Add(*this); }
void Camera::OnDestroy() {
    if (auto* index = GetScene().FindExtension<CameraIndex>()) index->lenses.Remove(*this);
}

// Falls back to one pixel before the screen has a size, which keeps the divisions by width and
// height defined.
int Camera::PixelWidth() const { return Input::ScreenWidth() > 0 ? Input::ScreenWidth() : 1; }
int Camera::PixelHeight() const { return Input::ScreenHeight() > 0 ? Input::ScreenHeight() : 1; }

float Camera::Aspect() const {
    if (aspect > 0) return aspect;
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

Vec3 Camera::Position() const { return GetTransform().Position(); }
Quat Camera::Rotation() const { return GetTransform().Rotation(); }

Mat4 Camera::ViewMatrix() const { return Mat4::View(Position(), Rotation()); }

Mat4 Camera::ProjectionMatrix() const {
    // Bad clip distances are replaced so that 0 < n < f holds and the matrix divisions stay
    // finite: near 0.3 with far 0.1 gives far 1.3.
    float n = nearClip > 0 ? nearClip : 0.01f;
    float f = farClip > n ? farClip : n + 1.0f;
    if (Orthographic()) return Mat4::Orthographic(orthographicSize > 0 ? orthographicSize : 0.01f, Aspect(), n, f);
    float fov = Clamp(fieldOfView, 0.1f, 179.0f);
    return Mat4::Perspective(fov, Aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Quat q = Rotation();
    Vec3 eye = Position();
    Vec3 d = world - eye;
    // Depth is measured along the forward axis, not as the straight distance to the eye.
    float depth = Vec3::Dot(d, q * Vec3::Forward());
    float x = Vec3::Dot(d, q * Vec3::Right());
    float y = Vec3::Dot(d, q * Vec3::Up());
    float halfH, halfW;
    if (Orthographic()) {
        halfH = orthographicSize;
    } else {
        // A point behind the eye projects through it, mirrored, as the GPU would.
        float t = std::tan(Clamp(fieldOfView, 0.1f, 179.0f) * kDeg2Rad * 0.5f);
        // Half the view height at this depth: 60 degrees at depth 10 gives about 5.77, so a point
        // 5.77 above the axis lands at y = 1. The sign of depth is kept; only near-zero depths are
        // replaced.
        halfH = t * (std::fabs(depth) > 1e-6f ? depth : 1e-6f);
    }
    halfW = halfH * Aspect();
    return {0.5f + 0.5f * x / halfW, 0.5f + 0.5f * y / halfH, depth};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * PixelWidth(), v.y * PixelHeight(), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    // Maps pixels to -1..1 across the screen: x = 1440 on a width of 1920 gives 0.5.
    float nx = screen.x / PixelWidth() * 2.0f - 1.0f;
    float ny = screen.y / PixelHeight() * 2.0f - 1.0f;
    float depth = screen.z;
    float halfH = Orthographic() ? orthographicSize
                                 : std::tan(Clamp(fieldOfView, 0.1f, 179.0f) * kDeg2Rad * 0.5f) * depth;
    float halfW = halfH * Aspect();
    Quat q = Rotation();
    return Position() + q * Vec3{nx * halfW, ny * halfH, depth};
}

bool IsVisible(const Camera& camera, const Bounds& worldBounds) {
    return camera.ViewFrustum().Intersects(worldBounds);
}

} // namespace Dravik
