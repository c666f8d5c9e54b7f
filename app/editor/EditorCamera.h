// The editor's free view of the pitch: a camera looking down at the ground from above,
// tilted toward +z (on a wide screen toward -x, so the long pitch runs across it, the
// goal to the right) so characters and the designer's arrows keep their height. It looks
// at a point on the ground from a distance: panning moves the point so the ground under
// the cursor stays under it, zooming changes the distance toward the cursor, framing
// fits a box into the view.
#pragma once

#include "platform/camera/Camera.h"
#include "platform/camera/Geometry.h"

namespace Dravik::Editor {

class EditorCamera {
public:
    static constexpr float kPitchDegrees = 62;  // down from the horizon
    static constexpr float kFieldOfView = 45;   // vertical, degrees
    static constexpr float kMinDistance = 4, kMaxDistance = 400; // world units

    // Puts `camera`'s object where this view looks from (call after every change).
    void ApplyTo(Camera& camera) const;
    // The ground point under the cursor moved from `from` to `to` (pixels): the ground
    // follows the cursor.
    void Pan(const Camera& camera, Vec2 from, Vec2 to);
    // `steps` > 0 zooms in (one wheel notch 15 %), keeping the ground under `pixel` in place.
    void Zoom(Camera& camera, float steps, Vec2 pixel);
    // Scales the distance by `factor` (< 1 zooms in) keeping the ground under `pixel`.
    void ZoomBy(Camera& camera, float factor, Vec2 pixel);
    // The whole box in view, from straight above its middle.
    void Frame(const Bounds& box, float aspect);

    // Degrees about the vertical the view is turned by: 0 looks along +z, -90 along -x.
    void SetYaw(float degrees) { yaw_ = degrees; }
    float Yaw() const { return yaw_; }
    Vec3 Target() const { return target_; }
    float Distance() const { return distance_; }
    void Set(Vec3 target, float distance);

private:
    Vec3 target_{0, 0, 20};
    float distance_ = 60;
    float yaw_ = 0;
};

} // namespace Dravik::Editor
