/*
 * Drives an opponent through physics steps and contact callbacks while the level is being played.
 * Each step measures the ball's distance, starts the run once through the activated flag, then
 * moves and turns the rigid body. A touch by the ball leads to Intercept, reached from here or
 * from the ball's own contact handler; it resets the ball and the current player and ends play.
 * The playing flag and the ragdoll state gate both the step and this side's contact handler.
 */
#include "field/MonoEnemyController.h"

#include <cmath>

#include "field/MonoBallController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/render/DebugDraw.h"
#include "services/Functions.h"

namespace Dravik::Source {

// The wall reference, the activated flag and the start pose are not registered here, unlike the
// tuning values, clip names and component references.
void MonoEnemyController::Describe(Fields<MonoEnemyController>& f) {
    f.Add("rigidbody", &MonoEnemyController::rigidbody)
        .Add("ragdoll", &MonoEnemyController::ragdoll)
        .Add("animationPlayer", &MonoEnemyController::animationPlayer)
        .Add("animKick", &MonoEnemyController::animKick)
        .Add("animIdle", &MonoEnemyController::animIdle)
        .Add("animRun", &MonoEnemyController::animRun)
        .Add("activateRadius", &MonoEnemyController::activateRadius)
        .Add("speedMultiplier", &MonoEnemyController::speedMultiplier)
        .Add("scaleAnimRunSpeedByMultiplier", &MonoEnemyController::scaleAnimRunSpeedByMultiplier)
        .Add("lookAtBall", &MonoEnemyController::lookAtBall);
}

// An opponent without a rigid body reports zero velocity.
Vec3 MonoEnemyController::CharacterVelocity() const { return rigidbody ? rigidbody->Velocity() : Vec3(); }

// True puts the whole object tree back on the enemy layer. False moves it to the ragdoll layer and
// retires the character's own body.
void MonoEnemyController::HandleRagdollEnable(bool enable) {
    if (enable) {
        Functions::SetLayerRecursively(Object(), DataGameMain::LayerEnemy);
        return;
    }
    Functions::SetLayerRecursively(Object(), DataGameMain::LayerRagdoll);
    if (rigidbody) {
        // Kinematic and without gravity, this body no longer answers to forces while the ragdoll
        // is in charge.
        rigidbody->SetUseGravity(false);
        rigidbody->SetKinematic(true);
    }
    if (animationPlayer) animationPlayer->SetEnabled(false);
}

// The speed depends on the clip that is current, so this is called after the fades to the run and
// idle clips. With a multiplier of 1.5, a global speed of 2 and scaling on, the run clip plays at
// 3 and any other clip at 2.
void MonoEnemyController::UpdateAnimationSpeed() {
    if (!animationPlayer || !LayerDefault::Default) return;
    const float global = LayerDefault::Default->AnimSpeedGlobal();
    const bool running = animationPlayer->CurrentClipName() == animRun;
    animationPlayer->SetSpeed(running && scaleAnimRunSpeedByMultiplier ? speedMultiplier * global : global);
}

// Halts the opponent where it stands; it is not sent back to its start pose. With activated
// cleared, the next step in play that finds the ball within the radius starts the run again.
void MonoEnemyController::ResetOnGameEnd() {
    StopAllRoutines();
    if (rigidbody) {
        rigidbody->SetVelocity({0, 0, 0});
        rigidbody->SetAngularVelocity({0, 0, 0});
    }
    if (animationPlayer) animationPlayer->CrossFade(animIdle, 0.1f);
    UpdateAnimationSpeed();
    activated = false;
}

void MonoEnemyController::OnCreate() {
    startPosition = GetTransform().Position();
    startRotation = GetTransform().Rotation();
}

// Leaving the old event before joining the new one means repeated calls with true keep a single
// subscription. If the layer is gone or has been replaced, the stored pointer is only compared and
// then dropped, never followed.
void MonoEnemyController::Subscribe(bool on) {
    Event* e = LayerDefault::Default ? &LayerDefault::Default->OnAnimationGlobalSpeedChanged : nullptr;
    const Delegate handler = Delegate::Bind<&MonoEnemyController::UpdateAnimationSpeed>(this);
    // Taken back only from the event it is on, while that is still the layer's: a level
    // of opponents comes and goes without each one searching the others' handlers for
    // one it never left there.
    if (subscribedTo_ && subscribedTo_ == e) e->Unsubscribe(handler);
    subscribedTo_ = nullptr;
    if (on && e) {
        e->Subscribe(handler);
        subscribedTo_ = e;
    }
}

void MonoEnemyController::OnEnable() { Subscribe(true); }
void MonoEnemyController::OnDisable() { Subscribe(false); }
// After OnDisable has run, subscribedTo_ is null and this does nothing more.
void MonoEnemyController::OnDestroy() { Subscribe(false); }

void MonoEnemyController::OnPhysicsStep() {
    const LayerDefault* layer = LayerDefault::Default;
    if (!layer || !layer->Playing() || IsRagdolled()) return;
    MonoBallController* ball = MonoBallController::Default;
    if (!ball) return;
    const RigidBody* ballBody = ball->rigidbody.Get();
    RigidBody* body = rigidbody.Get();
    if (!ballBody || !body) return;
    // Both positions are read once before anything moves, so the distance test, the step and the
    // turn all work from the same placement.
    const Vec3 ballPos = ballBody->GetTransform().Position();
    const Transform& placement = body->GetTransform();
    const Vec3 position = placement.Position();
    // A running opponent no longer needs to know how far the ball is.
    if (!activated && Vec3::Distance(ballPos, position) <= activateRadius) {
        // The fade comes before the speed update, which looks at the current clip's name. The flag
        // then keeps the fade from being restarted on later steps.
        if (animationPlayer) animationPlayer->CrossFade(animRun, 0.2f);
        UpdateAnimationSpeed();
        activated = true;
    }
    if (activated) {
        const DataGameMain& settings = *DataGameMain::Default;
        // Switches the opponent off once the ball is far enough past it along z. With a disable
        // distance of 8, an opponent at z 30 goes when the ball is beyond z 38.
        if (ballPos.z > position.z + settings.enemyDisableDistance) Object().SetActive(false);
        const float step = settings.enemySpeedMove * speedMultiplier * LayerDefault::DeltaTimeFixed();
        body->MovePosition(position + placement.Forward() * step);
    }
    // Height is dropped so the opponent turns without tilting toward a high ball. Closer than
    // kLookGuard the flat direction is too short to give a steady facing. This turn does not wait
    // for activation.
    const Vec3 offset = ballPos - position;
    const Vec3 flat(offset.x, 0, offset.z);
    if (lookAtBall && flat.Length() > kLookGuard) body->MoveRotation(Quat::LookRotation(flat, placement.Up()));
}

void MonoEnemyController::OnContactBegin(const Contact& contact) {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing() || IsRagdolled()) return;
    MonoBallController* ball = MonoBallController::Default;
    // Only the ball's own body counts, and a charged ball in flight is left to the ball's handler,
    // which does the knocking down.
    if (!ball || !contact.otherBody || contact.otherBody != ball->rigidbody.Get() || !ball->BallCanBeIntercepted())
        return;
    Intercept();
}

void MonoEnemyController::Intercept() {
    MonoBallController* ball = MonoBallController::Default;
    if (!ball || !ball->rigidbody || !LayerDefault::Default || !MonoUI::Default) return;
    if (animationPlayer) animationPlayer->CrossFade(animKick, 0.1f);
    const Vec3 kick = GetTransform().Forward() * kKickSpeed;
    // The reset comes before the push because it makes the ball non-kinematic, and a kinematic
    // body would not take a velocity change. It leaves the velocity alone, so the kick is added to
    // whatever the ball already has.
    ball->ResetOnGameEnd();
    ball->rigidbody->AddVelocityChange(kick);
    if (MonoPlayerController* current = MonoPlayerController::Current()) current->ResetOnGameEnd();
    DataGameMain::PlaySound(&DataGameMain::audioOnFail);
    MonoUI::Default->SetFailed(MonoUI::FailReason::Intercepted);
    // Both contact handlers test the playing flag first, so once it is cleared the other side's
    // report of the same touch does not fail the level again.
    LayerDefault::Default->SetPlaying(false);
}

void MonoEnemyController::OnDesignerDraw() {
    DebugDraw::Circle(GetTransform().Position(), activateRadius, Color{1, 0, 0}, Vec3::Up());
}

} // namespace Dravik::Source
