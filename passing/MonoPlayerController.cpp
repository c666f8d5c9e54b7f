/*
 * Runs the player who holds the ball and the pass that hands it on. Possession, aim, curve and
 * flight live in statics shared by all players, and Current() tells which instance acts on input.
 * The cycle is SetAsCurrent, steering in OnPhysicsStep, a trigger that leads to ActivatePointing,
 * release in OnFrame, then MoveBall, which ends by making the receiver current. pointingBall
 * switches the stick from steering to bending the pass; ballMoving keeps steering and triggers off
 * until the flight and the settling turn are over.
 */
#include "passing/MonoPlayerController.h"

#include <cmath>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "input/MonoCamera.h"
#include "input/MonoJoystickController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/render/DebugDraw.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenService.h"

namespace Dravik::Source {

namespace {
// Dereferences without a check, so callers need a ball with a rigidbody in the scene.
RigidBody& BallBody() { return *MonoBallController::Default->rigidbody; }
} // namespace

// The function-local static is built on first use and shared by every player. ResetStatics does
// not touch it, so subscriptions outlast a reset.
Event& MonoPlayerController::OnMoveStart() {
    static Event e;
    return e;
}
Event& MonoPlayerController::OnMoveEnd() {
    static Event e;
    return e;
}
Event& MonoPlayerController::OnTransitionStart() {
    static Event e;
    return e;
}

// Statics outlive the player objects. A leftover ballMoving, for one, would stop every player from
// steering or starting a pass.
void MonoPlayerController::ResetStatics() {
    _current = nullptr;
    directionJoystickLocked = {};
    trajectoryCirculation = 0;
    ballTransitionInfo.reset();
    ballMoving = pointingBall = targetIsGates = false;
}

void MonoPlayerController::Describe(Fields<MonoPlayerController>& f) {
    f.Add("arrowDirection", &MonoPlayerController::arrowDirection)
        .Add("ballCapturePoint", &MonoPlayerController::ballCapturePoint)
        .Add("rigidbody", &MonoPlayerController::rigidbody)
        .Add("trajectoryMarkerController", &MonoPlayerController::trajectoryMarkerController)
        .Add("passingZoneView", &MonoPlayerController::passingZoneView)
        .Add("animationPlayer", &MonoPlayerController::animationPlayer)
        .Add("animIdle", &MonoPlayerController::animIdle)
        .Add("animRun", &MonoPlayerController::animRun)
        .Add("animKick", &MonoPlayerController::animKick)
        .Add("isFirstOnStart", &MonoPlayerController::isFirstOnStart)
        .Needs<MonoBallController>()
        .Needs<LayerDefault>();
}

void MonoPlayerController::Play(const std::string& clip, float fade) {
    if (!animationPlayer) return;
    if (fade <= 0) animationPlayer->Play(clip);
    else animationPlayer->CrossFade(clip, fade);
}

void MonoPlayerController::SetMarker(bool enabled) {
    if (trajectoryMarkerController) trajectoryMarkerController->SetPredictionEnabled(enabled);
}

void MonoPlayerController::OnCreate() {
    SetShown(passingZoneView, false);
    SetMarker(false);
    startPosition = GetTransform().Position();
    startRotation = GetTransform().Rotation();
}

void MonoPlayerController::OnEnable() {
    SetShown(arrowDirection, false);
    Play(animIdle, 0);
}

void MonoPlayerController::OnDestroy() {
    // Only the current player clears the pointer, so destroying another one leaves possession
    // alone.
    if (_current.Get() == this) _current = nullptr;
}

void MonoPlayerController::OnDesignerDraw() {
    constexpr Color kCyan{0, 1, 1};
    constexpr Color kYellow{1, 1, 0};
    const Transform& t = GetTransform();
    // Above the character itself, wherever the designer put it, pointing down at it.
    if (isFirstOnStart) DebugDraw::Arrow(t.Position() + t.Up() * kFirstMarkerHeight, t.Up() * -kFirstMarkerLength, kCyan);
    // The pass is shared by every character: the current one draws it, once.
    const BallTransitionInfo* info = ballTransitionInfo.get();
    // Both ends must exist, because the positions and the arc are read through them.
    if (Application::IsEditing() || !info || !info->from || !info->to || Current() != this) return;
    DebugDraw::Point(info->positionTo(), kCyan);
    DebugDraw::Point(info->ControlPoint(), kCyan);
    DebugDraw::Point(info->positionFrom(), kCyan);
    DebugDraw::Point(info->CircleCenter(), kYellow);
}

void MonoPlayerController::OnFrame() {
    LayerDefault* level = LayerDefault::Default;
    if (!level || !level->Playing() || level->Pause()) return;
    if (Current() != this) {
        const float ballZ = BallBody().GetTransform().Position().z;
        // A player left behind switches itself off: at z = 5 with a distance of 10, once the ball
        // passes z = 15.
        if (ballZ > GetTransform().Position().z + DataGameMain::Default->enemyDisableDistance) Object().SetActive(false);
        return;
    }
    // The joystick computes its direction in the late-frame step, so this is the previous frame's
    // value.
    const Vec2 direction = MonoJoystickController::Default ? MonoJoystickController::Default->Direction() : Vec2();
    if (Input::Held()) {
        // Staying below 1 keeps the arc short of a half circle. At exactly 1 the start and target
        // would be opposite each other about the centre, and Slerp would have no unique path
        // between them.
        if (pointingBall) trajectoryCirculation = Clamp(direction.x, -0.99f, 0.99f);
        else directionJoystickLocked = {direction.x, direction.y, 0};
    }
    if (Input::Released() && pointingBall) {
        Play(animKick, 0.1f);
        LayerDefault::TimeScale = 1;
        level->SetAnimSpeedGlobal(1);
        // From here the stick no longer writes trajectoryCirculation, so the flight keeps the
        // curve aimed last.
        pointingBall = false;
        if (targetIsGates) MonoCamera::Default->SetTransitCamera();
        targetIsGates = false;
        SetMarker(false);
        // Set before the routine starts, since MoveBall and its settling tween are what clear it
        // again.
        ballMoving = true;
        StartRoutine(MoveBall());
    }
}

void MonoPlayerController::OnPhysicsStep() {
    LayerDefault* level = LayerDefault::Default;
    // While ballMoving is set, MoveBall positions the ball; going on here would pull it back to
    // the capture point.
    if (!level || !level->Playing() || Current() != this || ballMoving || level->Pause()) return;
    const float dt = LayerDefault::DeltaTimeFixed();
    Transform& body = rigidbody->GetTransform();
    // Speed follows the body's facing, not the stick, so a change of direction is run as a curve
    // while the body turns.
    const Vec3 velocity = body.Forward() * DataGameMain::Default->playerSpeedMove;

    const Vec3 w(directionJoystickLocked.x, 0, directionJoystickLocked.y);
    Quat target = Quat::Identity();
    // A centred stick has no heading and leaves target at identity. Stick (1,0) gives atan2(1,0),
    // a 90 degree turn about up.
    if (w.SqrLength() >= 1e-10f) {
        target = heading_.Get([](float x, float z) { return Quat::AngleAxis(std::atan2(x, z) * kRad2Deg, Vec3::Up()); },
                              w.x, w.z);
        if (arrowDirection) arrowDirection->GetTransform().SetRotation(target);
    }
    if (Input::Held() && directionJoystickLocked.Length() > 0) {
        // The name check keeps the cross-fade from being restarted on every physics step.
        if (animationPlayer && animationPlayer->CurrentClipName() != animRun) Play(animRun, 0.25f);
        rigidbody->MovePosition(body.Position() + velocity * dt);
    }
    RigidBody& ball = BallBody();
    if (Input::Held() || pointingBall) {
        // The ball rolls about the character's right, 200 degrees a second.
        const Quat spin = spin_.Get(
            [](Quat facing, float step) {
                const Vec3 right = (facing * Vec3::Right()).Normalized();
                return Quat::Euler(right * (200.0f * step));
            },
            body.Rotation(), dt);
        ball.MoveRotation(ball.GetTransform().Rotation() * spin);
    } else if (animationPlayer && animationPlayer->CurrentClipName() != animIdle) {
        Play(animIdle, 0.25f);
    }
    // The turn per step is capped at playerSpeedRotation * dt, and a player who is aiming keeps
    // its facing.
    if (!pointingBall && Quat::Dot(target, Quat::Identity()) <= 0.999999f)
        rigidbody->MoveRotation(turn_.Get([](Quat from, Quat to, float most) { return Quat::RotateTowards(from, to, most); },
                                          body.Rotation(), target, DataGameMain::Default->playerSpeedRotation * dt));
    ball.MovePosition(ballCapturePoint->GetTransform().Position());
}

void MonoPlayerController::SetAsCurrent() {
    // The old player's visuals go off before _current is overwritten, as nothing here could reach
    // that player afterwards. If it is this same player, the calls below show them again.
    if (MonoPlayerController* cur = Current()) {
        SetShown(cur->passingZoneView, false);
        cur->SetMarker(false);
        SetShown(cur->arrowDirection, false);
    }
    directionJoystickLocked = {0, 1, 0};
    _current = this;
    SetShown(passingZoneView, true);
    SetShown(arrowDirection, true);
    Play(animRun, 0.5f);
    Transform& ball = BallBody().GetTransform();
    ball.SetParent(&ballCapturePoint->GetTransform(), true);
    // A zero local position under the new parent puts the ball exactly on the capture point.
    ball.SetLocalPosition({0, 0, 0});
    // Drops only the shared pointer; a MoveBall that is calling this still holds its own
    // reference.
    ballTransitionInfo.reset();
}

void MonoPlayerController::OnTriggerEnter(const TriggerContact& contact) {
    LayerDefault* level = LayerDefault::Default;
    if (!level || !level->Playing() || ballMoving) return;
    MonoPlayerController* current = Current();
    // `this` owns the trigger that was entered. If the body belongs to the current player, that
    // player aims and `this` becomes the receiver.
    if (contact.otherBody && current && &contact.otherBody->Object() == &current->Object()) {
        current->ActivatePointingToPlayer(*this);
        return;
    }
    if (!contact.other) return;
    if (MonoGatesController* gates = contact.other->GetComponentInParent<MonoGatesController>()) {
        // Set before the call, because ActivatePointing reads it to choose the camera.
        targetIsGates = true;
        if (gates->targetPoint) ActivatePointingToTransform(*gates->targetPoint);
    }
}

void MonoPlayerController::ActivatePointingToPlayer(MonoPlayerController& passTo) {
    // The first target wins: further contacts while aiming do not replace the record.
    if (pointingBall) return;
    ballTransitionInfo = std::make_shared<BallTransitionInfo>();
    ballTransitionInfo->assignNewController = &passTo;
    ballTransitionInfo->to = passTo.ballCapturePoint;
    ActivatePointing();
}

void MonoPlayerController::ActivatePointingToTransform(SceneObject& to) {
    if (pointingBall) return;
    ballTransitionInfo = std::make_shared<BallTransitionInfo>();
    ballTransitionInfo->to = &to;
    ActivatePointing();
}

// The caller must have created ballTransitionInfo and set its target, which are dereferenced here.
// Time and animation slow down together until the release in OnFrame restores both. The event is
// raised last, so listeners find the aiming state complete.
void MonoPlayerController::ActivatePointing() {
    ballTransitionInfo->from = ballCapturePoint;
    const float slow = DataGameMain::Default->slowMotionTimeScale;
    LayerDefault::TimeScale = slow;
    LayerDefault::Default->SetAnimSpeedGlobal(slow);
    SetShown(passingZoneView, false);
    SetMarker(true);
    pointingBall = true;
    if (targetIsGates) MonoCamera::Default->SetPointingCamera(*ballTransitionInfo->to);
    OnTransitionStart().Raise();
}

void MonoPlayerController::ResetOnGameEnd() {
    // Ends a MoveBall started by this player, which would otherwise go on flying the ball and hand
    // over possession. The flags it would have cleared are therefore reset below.
    StopAllRoutines();
    if (rigidbody) {
        rigidbody->SetVelocity({0, 0, 0});
        rigidbody->SetAngularVelocity({0, 0, 0});
    }
    LayerDefault::TimeScale = 1;
    pointingBall = ballMoving = targetIsGates = false;
    directionJoystickLocked = {0, 1, 0};
    SetMarker(false);
    Play(animIdle, 0.1f);
    if (MonoCamera::Default) MonoCamera::Default->SetTopDownCamera();
}

Vec3 MonoPlayerController::CalculateBallPositionInTransition(float time) const {
    const BallTransitionInfo& info = *ballTransitionInfo;
    const Vec3 F = info.positionFrom(), T = info.positionTo();
    const float c = trajectoryCirculation;
    const BallTransitionInfo::Arc arc = BallTransitionInfo::Compute(F, T, c);
    const float speed = DataGameMain::Default->ballSpeed;
    const float timeToMove = arc.distance / speed;
    // Clamping makes an overshooting last step land on the target: a length of 10 at speed 5 takes
    // 2 s, so 2.01 counts as 2.
    const float t = Clamp(time, 0.0f, timeToMove);
    // Same threshold as in BallTransitionInfo::Compute, so the path and the length used for its
    // timing switch between arc and straight line together.
    if (std::fabs(c) > 0.001f) {
        const Vec3 C = arc.circleCenter;
        // F and T are equally far from the circle's centre, so turning one offset into the other
        // follows the arc at an even speed.
        return C + Vec3::Slerp(F - C, T - C, t / timeToMove);
    }
    const float linearTime = (T - F).Length() / speed;
    return F + (T - F) * Clamp(t / linearTime, 0.0f, 1.0f);
}

Routine MonoPlayerController::MoveBall() {
    DataGameMain::PlaySound(&DataGameMain::audioOnKick);
    OnMoveStart().Raise();
    RigidBody& ball = BallBody();
    ball.GetTransform().SetParent(nullptr, true);
    // The routine's own reference keeps this pass's record alive until it finishes, beyond the
    // reset in SetAsCurrent.
    std::shared_ptr<BallTransitionInfo> info = ballTransitionInfo;
    Memo<Quat, Vec3> spin; // the same spin every step of a pass
    for (;;) {
        const float ratio = info->elapsedTime / info->TimeToMove();
        // Written as a negation so that NaN also ends the loop, as when start and target coincide
        // and 0 is divided by 0. The flight time is read anew each step because the target may
        // move.
        if (!(ratio < 1.0f)) break;
        info->elapsedTime += LayerDefault::DeltaTimeFixed();
        ball.MovePosition(CalculateBallPositionInTransition(info->elapsedTime));
        const float c = trajectoryCirculation;
        const float s = c >= 0 ? -1.0f : 1.0f;
        // The curve shifts spin from the x axis to the y axis. At a 0.02 s step the total is 12
        // degrees: c = 0 gives (-12, 0, 0), c = 0.5 gives (-6, -6, 0) and c = -0.5 gives (6, 6,
        // 0).
        const Vec3 increment = Vec3((1 - std::fabs(c)) * s, std::fabs(c) * s, 0) * (600.0f * LayerDefault::DeltaTimeFixed());
        ball.MoveRotation(ball.GetTransform().Rotation() * spin.Get([](Vec3 degrees) { return Quat::Euler(degrees); }, increment));
        // One pass of the loop per physics step, matching the DeltaTimeFixed added to elapsedTime.
        co_await NextPhysicsStep{};
    }
    if (MonoCamera::Default) MonoCamera::Default->SetTopDownCamera();
    if (MonoPlayerController* receiver = info->assignNewController.Get()) receiver->SetAsCurrent();
    // Read after the hand-over, so this is the receiver, or still the kicker after a shot at the
    // gates.
    MonoPlayerController* settling = Current();
    if (settling && settling->rigidbody) {
        Ref<RigidBody> body = settling->rigidbody;
        // Not tied to the character: a restart within the half second must still end the
        // settling, or the next level would never let its player run.
        TweenOptions options;
        options.onComplete = [] { ballMoving = false; };
        TweenService::Of(GetScene()).Rotate(
            [body] { return body ? body->GetTransform().Rotation() : Quat::Identity(); },
            [body](Quat q) {
                if (body) body->MoveRotation(q);
            },
            Vec3(0, 0, 0), 0.5f, std::move(options));
    } else {
        // With no body to turn there is no tween to clear the flag, so it is cleared at once.
        ballMoving = false;
    }
    // Raised without waiting for the half-second turn, so listeners may still see ballMoving set.
    OnMoveEnd().Raise();
}

} // namespace Dravik::Source
