// The goal gates at the far end of a level. While the player aims, the aim point slides
// sideways and up with the bend so a curved shot still ends inside the goal. The ball
// entering the gates' trigger during play wins the level: the win screen, the win flag,
// an orbiting win camera and, a moment later, the celebration effects.
#pragma once

#include <vector>

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Memo.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoGatesController : public Component {
    DRAVIK_COMPONENT(MonoGatesController)
public:
    static MonoGatesController* Current() { return _current.Get(); }

    std::vector<Ref<ParticleSystem>> particlesOnWin;
    Ref<SceneObject> targetPoint;
    Ref<VirtualCamera> vc_OnWin;
    float maxTargetPointXOffset = 1.5f; // local units
    float maxTargetPointYOffset = 1.0f; // local units
    float particlesDelay = 0.3f;        // seconds of game time
    Vec3 startTargetPointLocalPos;
    bool rotateCam = false;
    OrbitalBody* vc_orbitalBody = nullptr; // the win camera's orbit, driven by its input axis

    void SetAsCurrent() { _current = this; }
    // The aim point's local position for a bend c.
    Vec3 AimPointFor(float c) const;

    void OnCreate() override;
    void OnEnable() override { SetAsCurrent(); }
    void OnLateFrame() override;
    void OnTriggerEnter(const TriggerContact& contact) override;
    static void Describe(Fields<MonoGatesController>& f);

private:
    static inline Ref<MonoGatesController> _current;
    // The aim point of the last bend (and the fields it is made of): the bend changes
    // only while the player aims.
    Memo<Vec3, float, Vec3, float, float> aimPoint_;
};

} // namespace Dravik::Source
