// Virtual cameras: placements the camera blender can take over. Each one has a
// priority, optional follow and look-at targets, a body that places it (keep an offset
// to the follow target, or orbit it driven by a horizontal input axis), a lens, and
// optional CameraOffset extensions on the same object that shift its final position.
// The blender renders the live one (see CameraBlender.h). Game code activates and
// deactivates their scene objects and sets targets; it never moves the camera itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Memo.h"
#include "platform/scene/ComponentIndex.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

// What the camera blender hands to the rendering camera.
struct CameraState {
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60;     // degrees
    float orthographicSize = 5; // world units
};

struct Lens {
    float fieldOfView = 60;      // vertical degrees, for a perspective camera
    float orthographicSize = 5;  // half the vertical extent, world units
    float aspect = 0;            // width / height; 0 follows the screen
    // The least half-width an orthographic lens shows, world units (0: none). On a screen
    // too narrow to show it at orthographicSize the lens opens up until it does, so a tall
    // phone sees the same width as a broad one and more above and below.
    float minHalfWidth = 0;
    static void Describe(Fields<Lens>& f);
    // The orthographic size shown at `aspect` (width / height).
    float OrthographicSizeAt(float aspect) const;
};

enum class CameraBody { None, Follow, Orbital };

// Keeps `offset` (world axes) to the follow target; `damping` is the time constant in
// seconds of the catch-up (0 snaps).
struct FollowBody {
    Vec3 offset{0, 5, -10};
    float damping = 0;
    static void Describe(Fields<FollowBody>& f);
};

// Circles the follow target: `offset` turned about up by `heading`, which grows by
// `axisValue` x `speed` degrees per second. Game code writes `axisValue` (-1..1).
struct OrbitalBody {
    Vec3 offset{0, 3, -8};
    float speed = 60;     // degrees per second at axis value 1
    float heading = 0;    // degrees about up
    float axisValue = 0;  // the horizontal input axis
    float damping = 0;
    static void Describe(Fields<OrbitalBody>& f);
};

class CameraOffset;

class VirtualCamera : public Component {
    DRAVIK_COMPONENT(VirtualCamera)
public:
    int priority = 10;
    Ref<SceneObject> follow;
    Ref<SceneObject> lookAt;
    CameraBody body = CameraBody::Follow;
    FollowBody followBody;
    OrbitalBody orbital;
    Lens lens;

    static void Describe(Fields<VirtualCamera>& f);

    void SetFollow(SceneObject* target) { follow = target; }
    void SetLookAt(SceneObject* target) { lookAt = target; }
    // The orbital body when this camera orbits, else null.
    OrbitalBody* GetOrbitalBody() { return body == CameraBody::Orbital ? &orbital : nullptr; }
    // The lens aspect: the fixed one, else the screen's.
    float LensAspect() const;
    // Bumped each time the camera becomes active; the blender breaks priority ties with it.
    uint64_t ActivationSerial() const { return activation_; }

    // The next placement puts the camera at its target at once, without damping (a
    // target that jumped: a new level).
    void SnapToTarget() { placedOnce_ = false; }
    // Moves this object by its body and aim for a frame of `dt` seconds (the blender calls it).
    void UpdatePlacement(float dt);
    // The pose the blender shows: this object's placement plus the offset extensions.
    CameraState State() const;

    void OnConstruct() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    uint64_t activation_ = 0;
    bool placedOnce_ = false;
    Memo<float, float, float> catchUp_; // the damped part of the way a frame takes
    // The offset extensions on this object, in component order, listed again when the
    // scene's structure changed (an added or destroyed component bumps it), so the
    // per-frame pose reads kept pointers instead of casting every component.
    mutable std::vector<const CameraOffset*> offsets_;
    mutable uint64_t offsetsVersion_ = ~uint64_t{0};
};

class CameraBlender;

// The cameras, virtual cameras and blenders of a scene, kept by the components themselves.
class CameraIndex : public SceneExtension {
public:
    explicit CameraIndex(Scene&) {}
    static CameraIndex& Of(Scene& scene) { return scene.Extension<CameraIndex>(); }
    ComponentIndex<Camera> lenses;
    ComponentIndex<VirtualCamera> cameras;
    ComponentIndex<CameraBlender> blenders;
};

// An extension that shifts the final position of the virtual camera on the same
// object by `offset`, in the camera's own axes (x = sideways on screen).
class CameraOffset : public Component {
    DRAVIK_COMPONENT(CameraOffset)
public:
    Vec3 offset;
    static void Describe(Fields<CameraOffset>& f);
};

} // namespace Dravik

DRAVIK_ENUM(Dravik::CameraBody, {"None", Dravik::CameraBody::None}, {"Follow", Dravik::CameraBody::Follow},
            {"Orbital", Dravik::CameraBody::Orbital})
