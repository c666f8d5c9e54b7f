/*
 * Places the aim point from the player's shot bend every late frame and turns the ball's entry
 * into the trigger into a win. The aim is computed from the local position saved at creation, so
 * offsets never add up from frame to frame. The win handler ends play and sets rotateCam, which
 * the late-frame hook then reads to keep the win camera turning.
 */
#include "field/MonoGatesController.h"

#include <cmath>
#include <cstring>

#include "field/MonoBallController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

// The win handler uses MonoUI and ProcessorDeferredOperation through their Default pointers
// without a null test, so it depends on the needs declared here.
void MonoGatesController::Describe(Fields<MonoGatesController>& f) {
    f.Add("particlesOnWin", &MonoGatesController::particlesOnWin)
        .Add("targetPoint", &MonoGatesController::targetPoint)
        .Add("vc_OnWin", &MonoGatesController::vc_OnWin)
        .Add("maxTargetPointXOffset", &MonoGatesController::maxTargetPointXOffset)
        .Add("maxTargetPointYOffset", &MonoGatesController::maxTargetPointYOffset)
        .Add("particlesDelay", &MonoGatesController::particlesDelay)
        .Needs<MonoUI>()
        .Needs<LayerDefault>()
        .Needs<ProcessorDeferredOperation>();
}


void MonoGatesController::OnCreate() {
    if (targetPoint) startTargetPointLocalPos = targetPoint->GetTransform().LocalPosition();
    // Null when there is no win camera; the late-frame hook tests it before use.
    vc_orbitalBody = vc_OnWin ? vc_OnWin->GetOrbitalBody() : nullptr;
}

// Sideways movement starts only beyond a bend of 0.5 either way, and starts smoothly because the
// halfway point between a and b is the start position. Height grows with any bend. With offsets
// 1.5 and 1, a bend of 0.75 gives x = 1.5 - 3 * 0.75 = -0.75 and y = +0.75 from the start; a bend
// of -0.75 mirrors x to +0.75.
Vec3 MonoGatesController::AimPointFor(float c) const {
    const Vec3 s = startTargetPointLocalPos;
    const Vec3 a = s + Vec3(maxTargetPointXOffset, 0, 0);
    const Vec3 b = s - Vec3(maxTargetPointXOffset, 0, 0);
    Vec3 p = s;
    if (c > 0.5f) p = Vec3::Lerp(a, b, std::fabs(c));
    else if (c < -0.5f) p = Vec3::Lerp(b, a, std::fabs(c));
    return p + Vec3(0, 1, 0) * Lerp(0.0f, maxTargetPointYOffset, std::fabs(c));
}

void MonoGatesController::OnLateFrame() {
    // Stays ahead of the early return so the camera also turns on gates that have no target point.
    if (rotateCam && vc_orbitalBody) vc_orbitalBody->axisValue = 1.0f;
    SceneObject* point = targetPoint.Get();
    if (!point) return;
    // The lambda ignores all but the bend because AimPointFor reads the fields itself. They are
    // still passed so that a change to one of them causes a new computation.
    const Vec3 aim = aimPoint_.Get([this](float c, Vec3, float, float) { return AimPointFor(c); },
                                   MonoPlayerController::trajectoryCirculation, startTargetPointLocalPos,
                                   maxTargetPointXOffset, maxTargetPointYOffset);
    // Set again where it already is, the point would only be marked moved for whoever
    // reads it next; the same bits leave it as it is.
    Transform& t = point->GetTransform();
    const Vec3 now = t.LocalPosition();
    if (std::memcmp(&now, &aim, sizeof aim) != 0) t.SetLocalPosition(aim);
}

void MonoGatesController::OnTriggerEnter(const TriggerContact& contact) {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing()) return;
    MonoBallController* ball = MonoBallController::Default;
    if (!ball || !contact.otherBody || contact.otherBody != ball->rigidbody.Get()) return;
    // The deferred call holds its own copy of the list, so it does not reach back into this
    // component when it runs after the delay. Each reference is tested again at that time.
    std::vector<Ref<ParticleSystem>> effects = particlesOnWin;
    ProcessorDeferredOperation::Default->Add(
        [effects] {
            for (auto& p : effects)
                if (p) p->Play();
        },
        true, false, particlesDelay);
    if (vc_OnWin) vc_OnWin->Object().SetActive(true);
    rotateCam = true;
    DataGameMain::PlaySound(&DataGameMain::audioOnWin);
    MonoUI::Default->SetCurState(MonoUI::State::Win);
    // Clearing the playing flag makes any further entry into the trigger return at the top.
    LayerDefault::Default->SetPlaying(false);
    LayerDefault::Default->SetPlayerWon(true);
    // Drops the charge and gives the ball gravity again without touching its velocity, so it
    // carries on into the goal.
    ball->ResetOnGameEnd();
}

} // namespace Dravik::Source
