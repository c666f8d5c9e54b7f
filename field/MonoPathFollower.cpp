/*
 * Moves an object along a bezier path by adding up a travelled distance and converting it to a
 * pose on each physics step. Reaching an end switches to a waiting state that holds the object
 * still until its timer runs out, and lastEndOfPath keeps the same end from starting a second
 * wait. The linked opponent supplies the animation player and, through its ragdoll, the signal to
 * stop. When the path changes, the distance is measured again from where the object stands.
 */
#include "field/MonoPathFollower.h"

#include <cmath>

#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/render/DebugDraw.h"

namespace Dravik::Source {

// The travelled distance is registered, so a follower can begin part of the way along. The waiting
// flag, its timer and the last end reached are running state and are not.
void MonoPathFollower::Describe(Fields<MonoPathFollower>& f) {
    f.Add("enemyController", &MonoPathFollower::enemyController)
        .Add("animOnStart", &MonoPathFollower::animOnStart)
        .Add("animOnWait", &MonoPathFollower::animOnWait)
        .Add("animOnStartOfPath", &MonoPathFollower::animOnStartOfPath)
        .Add("animOnEndOfPath", &MonoPathFollower::animOnEndOfPath)
        .Add("waitOnEndOfPath", &MonoPathFollower::waitOnEndOfPath)
        .Add("pathSource", &MonoPathFollower::pathSource)
        .Add("overrideAllign", &MonoPathFollower::overrideAllign)
        .Add("lookAtType", &MonoPathFollower::lookAtType)
        .Add("lookMode", &MonoPathFollower::lookMode)
        .Add("lookAtTranform", &MonoPathFollower::lookAtTranform)
        .Add("lookAtPoint", &MonoPathFollower::lookAtPoint)
        .Add("worldSpace", &MonoPathFollower::worldSpace)
        .Add("startOffset", &MonoPathFollower::startOffset)
        .Add("endOfPathMode", &MonoPathFollower::endOfPathMode)
        .Add("speed", &MonoPathFollower::speed)
        .Add("distanceTravelled", &MonoPathFollower::distanceTravelled);
}

void MonoPathFollower::OnCreate() {
    if (!pathSource) return;
    if (MonoEnemyController* enemy = enemyController.Get()) {
        if (enemy->animationPlayer && !animOnStart.empty()) enemy->animationPlayer->Play(animOnStart);
        // The opponent fades to its idle clip when its game ends, so the patrol's starting clip
        // takes that role.
        enemy->animIdle = animOnStart;
        // The follower sets the facing itself; the opponent's own turning toward the ball would
        // compete with it.
        enemy->lookAtBall = false;
    }
    pathSource->OnPathChanged.Subscribe(Delegate::Bind<&MonoPathFollower::OnPathChanged>(this));
    subscribed_ = true;
}

void MonoPathFollower::OnDestroy() {
    // The flag limits this to followers that did subscribe, since OnCreate returns early without a
    // path.
    if (subscribed_ && pathSource) pathSource->OnPathChanged.Unsubscribe(Delegate::Bind<&MonoPathFollower::OnPathChanged>(this));
    subscribed_ = false;
}

void MonoPathFollower::OnPhysicsStep() { UpdatePosition(LayerDefault::DeltaTimeFixed()); }

// An empty clip name leaves the current animation playing.
void MonoPathFollower::CrossFade(const std::string& clip) {
    MonoEnemyController* enemy = enemyController.Get();
    if (clip.empty() || !enemy || !enemy->animationPlayer) return;
    enemy->animationPlayer->CrossFade(clip, kClipFade);
}

void MonoPathFollower::UpdatePosition(float dt, bool gameRunning) {
    BezierPath* path = pathSource.Get();
    if (!path) return;
    // Comes before the timer and the distance, so a knocked-down opponent's patrol freezes
    // completely.
    if (MonoEnemyController* enemy = enemyController.Get(); enemy && enemy->IsRagdolled()) return;

    if (waiting) {
        // The step that completes the wait goes on to move as well. With a wait of 0, that is the
        // first step after arriving.
        timeWaiting += dt;
        if (timeWaiting < waitOnEndOfPath) return;
        CrossFade(lastEndOfPath == LastEndOfPath::End ? animOnEndOfPath : animOnStartOfPath);
        waiting = false;
    }

    distanceTravelled += speed * dt;
    const float d = DistanceTravelledWithOffset();
    // Along the path the pose comes with the path's length (one check that the path is
    // as built); turned toward a look target only the point is needed.
    BezierPath::Pose pose;
    if (overrideAllign) pose.length = path->Length();
    else pose = path->PoseAtDistance(d, endOfPathMode, cursor_);
    const float length = pose.length;
    // A remainder with the sign of d: any negative distance counts as at the start.
    if (gameRunning && Fmod(d, length) < kEndWindow) {
        // Whole path lengths covered tell the ends apart: odd is the far end, even the start. On a
        // path of length 10, d = 10.03 leaves 0.03, inside the window, with 1 lap, so End; d =
        // 20.04 gives 2 laps, so Start. For negative d the remainder of laps by 2 is 0 or -1,
        // never 1, which gives Start.
        const long long laps = static_cast<long long>(d / length);
        const LastEndOfPath end = laps % 2 == 1 ? LastEndOfPath::End : LastEndOfPath::Start;
        // Still inside the window of the end already served: the distance has advanced, but the
        // object keeps its pose until it leaves the window.
        if (lastEndOfPath == end) return;
        lastEndOfPath = end;
        CrossFade(animOnWait);
        timeWaiting = 0;
        // The rest of this step still places the object at the end; holding still begins with the
        // next step.
        waiting = true;
    }

    Transform& t = GetTransform();
    if (overrideAllign) {
        t.SetPosition(path->PointAtDistance(d, endOfPathMode));
        t.SetRotation(Quat::LookRotation(LookDirection(), Vec3::Up())); // looks from where it now stands
    } else {
        t.SetPosition(pose.point);
        t.SetRotation(facing_.Get([](Vec3 direction) { return Quat::LookRotation(direction, Vec3::Up()); }, pose.direction));
    }
}

// The result is not normalized, and the editor arrow uses its length. A transform target that is
// not set gives a zero vector. From (2,0,0) with a world-space point (5,0,0), At gives (3,0,0) and
// Out gives (-3,0,0); outside world space the point itself is taken as the direction.
Vec3 MonoPathFollower::LookDirection() const {
    const Vec3 position = GetTransform().Position();
    Vec3 dir;
    if (lookAtType == LookAtType::transform) {
        const SceneObject* target = lookAtTranform.Get();
        dir = (target ? target->GetTransform().Position() : position) - position;
    } else {
        dir = worldSpace ? lookAtPoint - position : lookAtPoint;
    }
    return lookMode == LookMode::Out ? dir * -1.0f : dir;
}

void MonoPathFollower::OnDesignerDraw() {
    // In play the physics step has placed it already; drawing must not move it again.
    if (Application::IsEditing()) UpdatePosition(0, false);
    if (!overrideAllign) return;
    constexpr Color kCyan{0, 1, 1};
    const Vec3 position = GetTransform().Position();
    const Vec3 look = LookDirection();
    // Facing away from a target: the arrow comes from the target and ends here.
    if (lookMode == LookMode::Out) DebugDraw::Arrow(position - look, look, kCyan);
    else DebugDraw::Arrow(position, look, kCyan);
}

// A distance along the old shape need not mark the same place on the new one, so it is taken from
// the path point closest to the object.
void MonoPathFollower::OnPathChanged() {
    if (pathSource) distanceTravelled = pathSource->ClosestDistance(GetTransform().Position());
}

} // namespace Dravik::Source
