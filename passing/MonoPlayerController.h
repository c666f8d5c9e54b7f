// One player character of the player's side. Exactly one, Current, carries the ball: it
// runs forward while the finger is held and turns toward the joystick; touching a
// team-mate (or reaching the gates' zone) starts aiming in slow motion; releasing the
// finger kicks the ball along the circular arc. The pass state shared by all characters
// (the current player, the pass record, the aiming and flight flags) is static here.
#pragma once

#include <memory>

#include "passing/BallTransitionInfo.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Event.h"
#include "platform/core/Memo.h"
#include "platform/data/Reflect.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoTrajectoryMarker;

class MonoPlayerController : public Component {
    DRAVIK_COMPONENT(MonoPlayerController)
public:
    // ---- the pass state of the whole game ----
    static MonoPlayerController* Current() { return _current.Get(); }
    static inline Vec3 directionJoystickLocked;   // joystick (x, y, 0); the world direction is (x, 0, y)
    static inline float trajectoryCirculation = 0; // bend of the aimed pass, in [-0.99, 0.99]
    static inline std::shared_ptr<BallTransitionInfo> ballTransitionInfo;
    static inline bool ballMoving = false;        // from the kick until the receiver has settled
    static inline bool pointingBall = false;      // aiming
    static inline bool targetIsGates = false;
    static Event& OnMoveStart();
    static Event& OnMoveEnd();
    static Event& OnTransitionStart();
    // Back to the state of a fresh launch (tests and a new game scene).
    static void ResetStatics();

    // ---- designer fields ----
    Ref<SceneObject> arrowDirection;
    Ref<SceneObject> ballCapturePoint;
    Ref<RigidBody> rigidbody;
    Ref<MonoTrajectoryMarker> trajectoryMarkerController;
    Ref<SceneObject> passingZoneView;
    Ref<AnimationPlayer> animationPlayer;
    std::string animIdle = "idle";
    std::string animRun = "run";
    std::string animKick = "kick";
    bool isFirstOnStart = false;
    Vec3 startPosition;
    Quat startRotation{0, 0, 0, 0};

    void SetAsCurrent();
    void ActivatePointingToPlayer(MonoPlayerController& passTo);
    void ActivatePointingToTransform(SceneObject& to);
    void ActivatePointing();
    void ResetOnGameEnd();
    Routine MoveBall();
    Vec3 CalculateBallPositionInTransition(float time) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(const TriggerContact& contact) override;
    void OnDestroy() override;
    // Inside the editor: the first player's marker; while a pass is aimed or flown in
    // play, its start, control point, target and the arc's centre.
    void OnDesignerDraw() override;
    static constexpr float kFirstMarkerHeight = 6; // world units above the character the marker starts
    static constexpr float kFirstMarkerLength = 4; // world units, pointing down at the character

    static void Describe(Fields<MonoPlayerController>& f);

private:
    static inline Ref<MonoPlayerController> _current;
    void Play(const std::string& clip, float fade);
    void SetMarker(bool enabled);
    static void SetShown(Ref<SceneObject>& o, bool shown) {
        if (o) o->SetActive(shown);
    }
    // What a running step works out again and again from the same values: the heading of
    // the held direction (it changes with the finger), the ball's spin for the
    // character's facing and the turn toward the heading (none left once it faces it).
    Memo<Quat, float, float> heading_;
    Memo<Quat, Quat, float> spin_;
    Memo<Quat, Quat, Quat, float> turn_;
};

} // namespace Dravik::Source
