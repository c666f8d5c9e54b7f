// One opponent. It waits until the ball comes within its activation radius, then runs
// forward while turning to face the ball every physics step. Touching an interceptable
// ball kicks it away and fails the level; a charged ball knocks it down as a ragdoll.
// It is also the character of its ragdoll: the ragdoll reads its velocity and tells it
// when the ragdoll takes over the body or gives it back.
#pragma once

#include <string>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Event.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoWall;

class MonoEnemyController : public Component, public RagdollCharacter {
    DRAVIK_COMPONENT(MonoEnemyController)
public:
    static constexpr float kKickSpeed = 25.0f;     // world units per second added to the ball
    static constexpr float kLookGuard = 0.1f;      // shortest horizontal offset worth turning to

    // What every physics step reads comes first, so a pitch full of opponents costs
    // each of them as few cache lines as it can (Describe gives the fields' order).
    float activateRadius = 7.0f;  // world units
    float speedMultiplier = 1.0f;
    bool scaleAnimRunSpeedByMultiplier = false;
    bool lookAtBall = true;
    bool activated = false;
    Ref<RigidBody> rigidbody;
    Ref<Ragdoll> ragdoll;
    Ref<AnimationPlayer> animationPlayer;
    std::string animKick = "kick";
    std::string animIdle = "idle";
    std::string animRun = "run";
    Ref<MonoWall> wall;
    Vec3 startPosition;
    Quat startRotation{0, 0, 0, 0};

    Vec3 CharacterVelocity() const override;
    void HandleRagdollEnable(bool enable) override;
    void UpdateAnimationSpeed();
    void ResetOnGameEnd();
    // Kicks the ball away along this opponent's facing and fails the level. The touch
    // that causes it may reach the ball first: the ball then hands it over here.
    void Intercept();
    bool IsRagdolled() const {
        const Ragdoll* r = ragdoll.Get();
        return r && r->IsRagdolled();
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPhysicsStep() override;
    void OnContactBegin(const Contact& contact) override;
    // Inside the editor: the activation radius as a red ring on the ground around it.
    void OnDesignerDraw() override;
    static void Describe(Fields<MonoEnemyController>& f);

private:
    void Subscribe(bool on);
    Event* subscribedTo_ = nullptr; // the event UpdateAnimationSpeed is subscribed to
};

} // namespace Dravik::Source
