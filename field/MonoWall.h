// A wall: a group of opponents standing together. A charged ball in flight striking any
// of them blows the whole wall apart at once: each becomes a ragdoll thrown away from
// the impact point and scores a knock-down. And the charge pick-up that gives the ball its charge.
#pragma once

#include <vector>

#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoEnemyController;

class MonoWall : public Component {
    DRAVIK_COMPONENT(MonoWall)
public:
    static constexpr float kFalloffDistance = 10.0f; // world units from full to minimum push
    std::vector<Ref<MonoEnemyController>> enemies;
    bool blowed = false;

    // The push an opponent `distance` units from the impact gets, before addForce.
    static float StrengthAt(float distance, float forceMax, float forceMin);
    void BlowUpWall(Vec3 point, Vec3 addForce);
    void OnCreate() override;
};

class MonoItemBallCharge : public Component {
    DRAVIK_COMPONENT(MonoItemBallCharge)
public:
    static constexpr float kShrinkSeconds = 0.25f;
    Ref<ParticleSystem> particlesOnTake;
    void OnCreate() override;
    void OnTriggerEnter(const TriggerContact& contact) override;
    static void Describe(Fields<MonoItemBallCharge>& f) { f.Add("particlesOnTake", &MonoItemBallCharge::particlesOnTake); }
};

} // namespace Dravik::Source
