// The ball: owns its rigid body and four effects, holds the charge, and decides what a
// contact means. A border, or a standing opponent while the ball can be intercepted,
// fails the level and bounces the ball away; a charged ball in flight knocks opponents
// down (or blows up their whole wall) instead.
#pragma once

#include "platform/core/Memo.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoBallController : public Component {
    DRAVIK_COMPONENT(MonoBallController)
public:
    static inline MonoBallController* Default = nullptr;

    Ref<RigidBody> rigidbody;
    Ref<ParticleSystem> particlesOnEpicHit;
    Ref<ParticleSystem> particlesOnCharged;
    Ref<ParticleSystem> particlesOnChargedTransit;
    Ref<ParticleSystem> particlesOnHit;
    bool ballIsCharged = false;
    bool chargeOnMoveEnd = false;
    bool moving = false;

    bool IsCharged() const { return ballIsCharged; }
    void SetIsCharged(bool value);
    void HandleMoveStart();
    void HandleMoveEnd();
    void ResetOnGameEnd();
    bool BallCanBeIntercepted() const;
    void WallHit(const Contact& contact);

    void OnConstruct() override { Default = this; }
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;
    void OnContactBegin(const Contact& contact) override;
    void OnContactStay(const Contact& contact) override;
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    static void Describe(Fields<MonoBallController>& f);

private:
    static void Stop(Ref<ParticleSystem>& p) {
        if (p) p->Stop();
    }
    static void Play(Ref<ParticleSystem>& p) {
        if (p) p->Play();
    }
    // The streak's facing back along the ball's travel: the same while the ball keeps
    // its velocity bit for bit (at rest, or carried at a steady run).
    Memo<Quat, Vec3> streakFacing_;
};

} // namespace Dravik::Source
