#include "field/MonoWall.h"

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "platform/tween/TweenService.h"

namespace Dravik::Source {

float MonoWall::StrengthAt(float distance, float forceMax, float forceMin) {
    const float t = Clamp01(distance / kFalloffDistance);
    return forceMax + (forceMin - forceMax) * t;
}

void MonoWall::OnCreate() {
    std::vector<MonoEnemyController*> found;
    Object().GetComponentsInChildren(found, /*includeInactive=*/false);
    enemies.clear();
    for (MonoEnemyController* e : found) {
        e->lookAtBall = false;
        e->wall = this;
        enemies.emplace_back(e);
    }
}

void MonoWall::BlowUpWall(Vec3 point, Vec3 addForce) {
    if (blowed) return;
    blowed = true;
    const DataGameMain& data = *DataGameMain::Default;
    for (auto& ref : enemies) {
        MonoEnemyController* enemy = ref.Get();
        if (!enemy) continue;
        const Vec3 position = enemy->GetTransform().Position();
        const float d = Vec3::Distance(point, position);
        const Vec3 dir = (position - point).Normalized();
        const float strength = StrengthAt(d, data.explosionForceMax, data.explosionForceMin);
        if (enemy->ragdoll) {
            enemy->ragdoll->Enable(true, false);
            enemy->ragdoll->AddExtraMove(dir * strength + addForce);
        }
        DataGameMain::Default->Scores += DataGameMain::ScoresPerKnockDown;
    }
}

void MonoItemBallCharge::OnCreate() {
    if (particlesOnTake) particlesOnTake->GetTransform().SetLocalPosition({0, 0, 0});
}

void MonoItemBallCharge::OnTriggerEnter(const TriggerContact& contact) {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing()) return;
    MonoBallController* ball = MonoBallController::Default;
    if (!ball || contact.other != &ball->Object()) return;
    ball->SetIsCharged(true);
    DataGameMain::PlaySound(&DataGameMain::audioOnCharge);
    if (particlesOnTake) {
        // The burst stays where the pick-up was taken while the pick-up shrinks away. It
        // moves to the level holder rather than the scene root, so it still goes with the
        // level at the next restart instead of piling up for the rest of the run.
        LayerDefault* level = LayerDefault::Default;
        Transform* holder = level && level->levelHolder ? &level->levelHolder->GetTransform() : nullptr;
        particlesOnTake->GetTransform().SetParent(holder, true);
        particlesOnTake->Play();
    }
    TweenService::Of(GetScene()).Scale(Object(), 0.0f, kShrinkSeconds);
}

} // namespace Dravik::Source
