// A patrolling opponent: every physics step it moves its own object a distance along a
// bezier path and turns it along the path (or toward a look target). At each end it
// stands for `waitOnEndOfPath` seconds playing the waiting clip, then sets off again with
// a departure clip. It stops for good once its opponent has been knocked down.
// The object is placed directly (not through a rigid body); it runs whether or not the
// level is being played, so patrols move behind the main menu too.
#pragma once

#include <string>

#include "field/MonoEnemyController.h"
#include "platform/core/Memo.h"
#include "platform/path/BezierPath.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoPathFollower : public Component {
    DRAVIK_COMPONENT(MonoPathFollower)
public:
    enum class LookAtType { point = 0, transform = 1 };
    enum class LookMode { At = 0, Out = 1 };
    enum class LastEndOfPath { None = 0, Start = 1, End = 2 };
    static constexpr float kEndWindow = 0.05f;  // world units past an end that count as arriving
    static constexpr float kClipFade = 0.25f;   // seconds

    Ref<MonoEnemyController> enemyController;
    std::string animOnStart;        // clip names of the opponent's animation player; empty: none
    std::string animOnWait;
    std::string animOnStartOfPath;
    std::string animOnEndOfPath;
    float waitOnEndOfPath = 0;      // seconds of game time at each end
    Ref<BezierPath> pathSource;
    bool overrideAllign = false;
    LookAtType lookAtType = LookAtType::point;
    LookMode lookMode = LookMode::At;
    Ref<SceneObject> lookAtTranform;
    Vec3 lookAtPoint;
    bool worldSpace = false;        // lookAtPoint is a position (else a direction)
    float startOffset = 0;          // world units along the path
    EndBehaviour endOfPathMode = EndBehaviour::Loop;
    float speed = 5;                // world units per second of game time
    float distanceTravelled = 0;
    float timeWaiting = 0;
    bool waiting = false;
    LastEndOfPath lastEndOfPath = LastEndOfPath::None;

    float DistanceTravelledWithOffset() const { return distanceTravelled + startOffset; }
    bool ShowLookAtTranform() const { return lookAtType == LookAtType::transform && overrideAllign; }
    bool ShowLookAtPoint() const { return lookAtType == LookAtType::point && overrideAllign; }

    // Advances by `dt` seconds of game time and places the follower. With
    // `gameRunning` false (snapping onto the path while editing) the ends are not tested.
    void UpdatePosition(float dt, bool gameRunning = true);
    void OnPathChanged();
    // The look direction the follower turns along when overrideAllign is set.
    Vec3 LookDirection() const;

    void OnCreate() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;
    // Inside the editor: while the level is edited the follower snaps onto its path
    // (UpdatePosition(0), ends not tested); with a look target set, a cyan arrow shows
    // where it looks.
    void OnDesignerDraw() override;
    static void Describe(Fields<MonoPathFollower>& f);

private:
    void CrossFade(const std::string& clip);
    bool subscribed_ = false;
    BezierPath::Cursor cursor_;
    // The facing along the path's direction: along a straight stretch the path gives the
    // same direction bit for bit step after step.
    Memo<Quat, Vec3> facing_;
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::MonoPathFollower::LookAtType, {"point", Dravik::Source::MonoPathFollower::LookAtType::point},
            {"transform", Dravik::Source::MonoPathFollower::LookAtType::transform})
DRAVIK_ENUM(Dravik::Source::MonoPathFollower::LookMode, {"At", Dravik::Source::MonoPathFollower::LookMode::At},
            {"Out", Dravik::Source::MonoPathFollower::LookMode::Out})
DRAVIK_ENUM(Dravik::Source::MonoPathFollower::LastEndOfPath,
            {"None", Dravik::Source::MonoPathFollower::LastEndOfPath::None},
            {"Start", Dravik::Source::MonoPathFollower::LastEndOfPath::Start},
            {"End", Dravik::Source::MonoPathFollower::LastEndOfPath::End})
