/*
 * Keeps a view as a ground point, a distance and a yaw, and turns these into a camera pose. Pan
 * and Frame change the stored values only, so ApplyTo has to follow before the camera shows them,
 * while zooming applies itself. Panning and zooming cast rays through the camera as it stands, so
 * it must already match the stored view.
 */
#include "app/editor/EditorCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Picking.h"
#include "platform/scene/SceneObject.h"

namespace Dravik::Editor {

namespace {

bool GroundUnder(const Camera& camera, Vec2 pixel, Vec3& at) { return RayHitsGround(ScreenRay(camera, pixel), 0, at); }
} // namespace

void EditorCamera::Set(Vec3 target, float distance) {
    target_ = {target.x, 0, target.z};
    distance_ = std::clamp(distance, kMinDistance, kMaxDistance);
}

void EditorCamera::ApplyTo(Camera& camera) const {
    camera.projection = Projection::Perspective;
    camera.fieldOfView = kFieldOfView;
    camera.nearClip = 0.3f;
    camera.farClip = 2000;
    const Quat rotation = Quat::Euler(kPitchDegrees, yaw_, 0);
    Transform& t = camera.Object().GetTransform();
    t.SetRotation(rotation);
    t.SetPosition(target_ - (rotation * Vec3::Forward()) * distance_);
}

void EditorCamera::Pan(const Camera& camera, Vec2 from, Vec2 to) {
    Vec3 a, b;
    // When either ray misses the ground there is no distance to move by, so the view stays put.
    if (!GroundUnder(camera, from, a) || !GroundUnder(camera, to, b)) return;
    // The target moves against the drag: ground points at x 2 and then 5 shift it by -3.
    target_ = target_ - (b - a);
    target_.y = 0;
}

// One step turns a distance of 60 into 51, and -1 into about 70.6.
void EditorCamera::Zoom(Camera& camera, float steps, Vec2 pixel) { ZoomBy(camera, std::pow(0.85f, steps), pixel); }

void EditorCamera::ZoomBy(Camera& camera, float factor, Vec2 pixel) {
    Vec3 before;
    const bool anchored = GroundUnder(camera, pixel, before);
    distance_ = std::clamp(distance_ * factor, kMinDistance, kMaxDistance);
    // The second ray must see the new distance, or before and after would be equal and the anchor
    // would slip.
    ApplyTo(camera);
    Vec3 after;
    if (anchored && GroundUnder(camera, pixel, after)) {
        target_ = target_ + (before - after);
        target_.y = 0;
    }
    ApplyTo(camera);
}

void EditorCamera::Frame(const Bounds& box, float aspect) {
    // Distance at which the box's larger side on screen fills the view, with a margin;
    // the tilt foreshortens depth by the sine of the pitch.
    const float halfFov = kFieldOfView * 0.5f * kDeg2Rad;
    const float pitch = kPitchDegrees * kDeg2Rad;
    const float halfDepth = box.extents.z * std::sin(pitch) + box.extents.y * std::cos(pitch);
    const float halfWidth = box.extents.x / std::max(aspect, 0.1f);
    const float half = std::max({halfDepth, halfWidth, 1.0f}) * 1.08f;
    // The box's half height is added because its top is nearer to the camera than its middle. Set
    // then clamps the result.
    Set({box.center.x, 0, box.center.z}, half / std::tan(halfFov) + box.extents.y);
}

} // namespace Dravik::Editor
