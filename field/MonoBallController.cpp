#include "field/MonoBallController.h"

#include "field/MonoEnemyController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/physics/Ragdoll.h"
#include "platform/scene/SceneObject.h"

namespace Dravik::Source {

void MonoBallController::Describe(Fields<MonoBallController>& f) {
    f.Add("rigidbody", &MonoBallController::rigidbody, Required())
        .Add("particlesOnEpicHit", &MonoBallController::particlesOnEpicHit)
        .Add("particlesOnCharged", &MonoBallController::particlesOnCharged)
        .Add("particlesOnChargedTransit", &MonoBallController::particlesOnChargedTransit)
        .Add("particlesOnHit", &MonoBallController::particlesOnHit)
        .Needs<MonoUI>()
        .Needs<LayerDefault>();
}


void MonoBallController::OnEnable() {
    if (particlesOnEpicHit) particlesOnEpicHit->GetTransform().SetParent(nullptr, true);
    if (particlesOnCharged) particlesOnCharged->GetTransform().SetParent(nullptr, true);
    MonoPlayerController::OnMoveStart().Subscribe(Delegate::Bind<&MonoBallController::HandleMoveStart>(this));
    MonoPlayerController::OnMoveEnd().Subscribe(Delegate::Bind<&MonoBallController::HandleMoveEnd>(this));
}

void MonoBallController::OnDisable() {
    MonoPlayerController::OnMoveStart().Unsubscribe(Delegate::Bind<&MonoBallController::HandleMoveStart>(this));
    MonoPlayerController::OnMoveEnd().Unsubscribe(Delegate::Bind<&MonoBallController::HandleMoveEnd>(this));
}

void MonoBallController::SetIsCharged(bool value) {
    if (value) {
        if (moving) {
            chargeOnMoveEnd = true;
            return;
        }
        Play(particlesOnCharged);
        ballIsCharged = true;
        return;
    }
    Stop(particlesOnChargedTransit);
    Stop(particlesOnCharged);
    ballIsCharged = false;
}

void MonoBallController::HandleMoveStart() {
    moving = true;
    if (ballIsCharged) Play(particlesOnChargedTransit);
    else Stop(particlesOnChargedTransit);
    Stop(particlesOnCharged);
}

void MonoBallController::HandleMoveEnd() {
    moving = false;
    SetIsCharged(false);
    if (chargeOnMoveEnd) {
        chargeOnMoveEnd = false;
        SetIsCharged(true);
        return;
    }
    Stop(particlesOnChargedTransit);
    Stop(particlesOnCharged);
    Stop(particlesOnEpicHit);
}

void MonoBallController::ResetOnGameEnd() {
    if (rigidbody) {
        rigidbody->SetKinematic(false);
        rigidbody->SetUseGravity(true);
    }
    SetIsCharged(false);
    chargeOnMoveEnd = false;
    moving = false;
    Stop(particlesOnEpicHit);
}

bool MonoBallController::BallCanBeIntercepted() const { return !(ballIsCharged && MonoPlayerController::ballMoving); }

void MonoBallController::OnLateFrame() {
    // The two effects that follow the ball show only what they emit, and a particle
    // leaves its system's placement behind as it is born: a system that is not emitting
    // has no use for where it stands. One that starts emitting (Play, always called
    // before this hook runs in a frame) is placed here before its own late-frame hook
    // spawns anything, so its first particles come from where they always did.
    ParticleSystem* streak = particlesOnEpicHit.Get();
    ParticleSystem* glow = particlesOnCharged.Get();
    const bool placeStreak = streak && streak->IsEmitting();
    const bool placeGlow = glow && glow->IsEmitting();
    if (!placeStreak && !placeGlow) return;
    RigidBody* body = rigidbody.Get();
    if (!body) return;
    const Vec3 position = GetTransform().Position();
    const Vec3 velocity = body->Velocity();
    if (placeStreak) {
        Transform& t = streak->GetTransform();
        t.SetPosition(position + velocity.Normalized() * 2.0f);
        t.SetRotation(streakFacing_.Get([](Vec3 back) { return Quat::LookRotation(back, {0, -1, 0}); }, position - t.Position()));
    }
    if (placeGlow) {
        const Vec3 offset = velocity.Length() > 0.1f ? velocity * LayerDefault::DeltaTime() * 2.0f : Vec3();
        glow->GetTransform().SetPosition(position + offset);
    }
}

void MonoBallController::OnContactBegin(const Contact& contact) {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing() || !contact.other) return;
    MonoEnemyController* enemy = contact.other->GetComponent<MonoEnemyController>();
    const int layer = contact.other->Layer();
    const bool standing = enemy && enemy->ragdoll && !enemy->ragdoll->IsRagdolled();
    if (layer == DataGameMain::LayerBorder) {
        WallHit(contact);
        return;
    }
    if (BallCanBeIntercepted() && standing) {
        // The ball's side of a touch is usually told first (it joined the world before
        // any level object), which would end the run before the opponent could kick:
        // the opponent makes its interception here, with its kick clip and push. One
        // that is switched off cannot, and the ball then bounces off it as off a wall.
        if (enemy->IsActiveAndEnabled()) enemy->Intercept();
        else WallHit(contact);
        return;
    }
    if (ballIsCharged && !BallCanBeIntercepted() && enemy) {
        if (MonoWall* wall = enemy->wall.Get()) {
            const Vec3 push = rigidbody->Velocity().Normalized() * DataGameMain::Default->explosionForceByBallMove;
            wall->BlowUpWall(GetTransform().Position(), push);
        } else {
            if (enemy->ragdoll) enemy->ragdoll->Enable(true, false);
            DataGameMain::Default->Scores += DataGameMain::ScoresPerKnockDown;
        }
        Play(particlesOnHit);
        DataGameMain::PlaySound(&DataGameMain::audioOnHit);
    }
}

void MonoBallController::OnContactStay(const Contact& contact) {
    if (contact.other && contact.other->Layer() == DataGameMain::LayerBorderKillOnFly && moving) WallHit(contact);
}

void MonoBallController::WallHit(const Contact& contact) {
    ResetOnGameEnd();
    const Vec3 normal = contact.pointCount > 0 ? contact.points[0].normal : Vec3::Up();
    const Vec3 bounce = normal * rigidbody->Velocity().Length();
    rigidbody->SetVelocity({0, 0, 0});
    rigidbody->AddVelocityChange(bounce);
    DataGameMain::PlaySound(&DataGameMain::audioOnFail);
    // A standing opponent took the ball; anything else it touched is a border.
    const bool byOpponent = contact.other && contact.other->GetComponent<MonoEnemyController>();
    MonoUI::Default->SetFailed(byOpponent ? MonoUI::FailReason::Intercepted : MonoUI::FailReason::OutOfBounds);
    LayerDefault::Default->SetPlaying(false);
    if (MonoPlayerController* current = MonoPlayerController::Current()) current->ResetOnGameEnd();
}

} // namespace Dravik::Source
