// A patrolling opponent on a straight path 10 units long along +z: where it stops, how
// long it waits, which clips it plays, and the odd cases of the end test.
#include <gtest/gtest.h>

#include <vector>

#include "app/Game.h"
#include "field/MonoEnemyController.h"
#include "field/MonoPathFollower.h"
#include "platform/physics/Ragdoll.h"
#include "tests/harness/GameHarness.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// Loads a guard and a straight path from JSON and drives the follower by hand, so that each stop
// can be worked out from the distance. At speed 1 the time passed to UpdatePosition equals the
// distance covered, and the start offset is added on top. Waiting, the distance travelled and the
// end last handled carry over from step to step, so the order of the calls matters. The clips are
// read from the enemy that the follower controls. One test uses real physics steps, and the last
// one plays a shipped level.
struct Patrol : ::testing::Test {
    Scene scene;
    BezierPath* path = nullptr;
    MonoPathFollower* follower = nullptr;
    MonoEnemyController* enemy = nullptr;

    void SetUp() override {
        // The component types have to be registered and the resource root set before loading,
        // because the JSON names types and a template that are looked up by then.
        App::RegisterAllComponents();
        Resources::SetRoot(DRAVIK_TEST_DATA_DIR);
        Json file = Json::parse(R"({"objects": [
          {"name": "Path", "position": [2, 0, 5], "components": [{"type": "BezierPath",
             "points": [[0,0,0], [0,0,3.3333333], [0,0,6.6666667], [0,0,10]]}]},
          {"name": "Guard", "template": "characters/enemy.json", "components": [
             {"type": "MonoEnemyController", "animationPlayer": "Guard/Rig"},
             {"type": "MonoPathFollower", "enemyController": "Guard", "pathSource": "Path",
              "animOnStart": "idle", "animOnWait": "wait", "animOnStartOfPath": "run", "animOnEndOfPath": "celebrate",
              "waitOnEndOfPath": 0.5, "speed": 1}]}]})");
        LoadResult r = SceneFile::LoadJson(scene, file, "patrol");
        ASSERT_TRUE(r) << r.error;
        scene.RunPendingCreates();
        path = scene.FindByPath("Path")->GetComponent<BezierPath>();
        follower = scene.FindByPath("Guard")->GetComponent<MonoPathFollower>();
        enemy = scene.FindByPath("Guard")->GetComponent<MonoEnemyController>();
        // The tests count on ends at exact multiples of 10, so a path of another length is ruled
        // out here.
        ASSERT_NEAR(path->Length(), 10, 1e-3);
    }
    std::string Clip() const { return std::string(enemy->animationPlayer->CurrentClipName()); }
    // The path begins at z 5, so without reversal this is 5 plus the distance along it: 5 at the
    // start and 15 at the far end.
    float Z() const { return follower->GetTransform().Position().z; }
};

} // namespace

TEST_F(Patrol, StartPlaysTheStartClipAndMakesItTheIdle) {
    EXPECT_EQ(Clip(), "idle");
    // The follower hands its start clip to the enemy as the idle one and stops it from turning to
    // the ball, which would compete with facing along the path.
    EXPECT_EQ(enemy->animIdle, "idle");
    EXPECT_FALSE(enemy->lookAtBall);
}

// Steps of one unit from an offset: the end window [k L, k L + 0.05) is hit or missed.
TEST_F(Patrol, AnEndCountsOnlyWhenAStepLandsInsideItsWindow) {
    const struct {
        float startOffset;
        bool stopsAtFarEnd;
    } cases[] = {{0.02f, true}, {0.049f, true}, {0.06f, false}, {0.5f, false}};
    for (const auto& c : cases) {
        // The cases share one follower, so distance, waiting and the last handled end are all put
        // back; a leftover End would keep the next case from stopping there.
        follower->startOffset = c.startOffset;
        follower->distanceTravelled = 0;
        follower->waiting = false;
        follower->lastEndOfPath = MonoPathFollower::LastEndOfPath::None;
        // Ten steps of 1 bring the sums to 10.02, 10.049, 10.06 and 10.5. The first two lie in
        // [10, 10.05) and stop; the others step over the window and run on.
        for (int i = 0; i < 10; ++i) follower->UpdatePosition(1);
        EXPECT_EQ(follower->waiting, c.stopsAtFarEnd) << c.startOffset;
        EXPECT_EQ(follower->lastEndOfPath == MonoPathFollower::LastEndOfPath::End, c.stopsAtFarEnd) << c.startOffset;
    }
}

TEST_F(Patrol, WaitsAtEachEndThenLeavesWithThatEndsClip) {
    follower->startOffset = 0.02f;
    follower->endOfPathMode = EndBehaviour::Reverse;
    for (int i = 0; i < 10; ++i) follower->UpdatePosition(1);
    ASSERT_TRUE(follower->waiting);
    EXPECT_EQ(follower->lastEndOfPath, MonoPathFollower::LastEndOfPath::End);
    EXPECT_EQ(Clip(), "wait");
    const float atEnd = Z();
    EXPECT_NEAR(atEnd, 15, 0.05);

    follower->UpdatePosition(0.3f);
    EXPECT_TRUE(follower->waiting) << "0.3 of 0.5 s";
    EXPECT_FLOAT_EQ(Z(), atEnd) << "stands still while waiting";
    // The wait adds up to 0.55 of 0.5 seconds, so the follower leaves and moves within the same
    // step: the distance goes from 10.02 to 10.27. The 0.3 spent standing added nothing.
    follower->UpdatePosition(0.25f);
    EXPECT_FALSE(follower->waiting);
    EXPECT_EQ(Clip(), "celebrate") << "leaving the far end";
    EXPECT_LT(Z(), atEnd) << "and on the way back in reverse";

    follower->UpdatePosition(9.76f); // D = 20.03: two lengths
    ASSERT_TRUE(follower->waiting) << "back at the start after an even number of lengths";
    EXPECT_EQ(follower->lastEndOfPath, MonoPathFollower::LastEndOfPath::Start);
    // A step of exactly the waiting time is enough to leave.
    follower->UpdatePosition(0.5f);
    EXPECT_EQ(Clip(), "run") << "leaving the start end";
}

TEST_F(Patrol, NoWaitLeavesOnTheNextStep) {
    // Even without a waiting time the follower is marked as waiting in the step that reaches the
    // end, and the leave clip starts one step later.
    follower->waitOnEndOfPath = 0;
    follower->startOffset = 0.02f;
    for (int i = 0; i < 10; ++i) follower->UpdatePosition(1);
    ASSERT_TRUE(follower->waiting);
    follower->UpdatePosition(1);
    EXPECT_FALSE(follower->waiting);
    EXPECT_EQ(Clip(), "celebrate");
}

// A follower still inside the window of the end it already handled is not placed.
TEST_F(Patrol, TheStepInsideAHandledWindowDoesNotPlace) {
    // Ten steps bring the distance to 10.001, which leaves room for a further 0.01 inside the
    // window of the same end.
    follower->startOffset = 0.001f;
    follower->waitOnEndOfPath = 0;
    for (int i = 0; i < 10; ++i) follower->UpdatePosition(1);
    ASSERT_TRUE(follower->waiting);
    const float z = Z();
    follower->UpdatePosition(0.01f); // departs and lands at 10.011: the same end again
    EXPECT_FALSE(follower->waiting);
    EXPECT_FLOAT_EQ(Z(), z);
}

// A negative distance always counts as the start: one wait, then the follower stays put
// until the distance has grown past the window.
TEST_F(Patrol, ANegativeDistanceWaitsOnceAtTheStartThenStaysInPlace) {
    follower->startOffset = -3;
    follower->UpdatePosition(0.5f);
    EXPECT_TRUE(follower->waiting);
    EXPECT_EQ(follower->lastEndOfPath, MonoPathFollower::LastEndOfPath::Start);
    const Vec3 placed = follower->GetTransform().Position();
    // The first step put the sum at -2.5. The next one uses up the wait of 0.5 and moves on, and
    // three more bring the distance to 2.5 and the sum to -0.5. That is still negative, so it is
    // still the start already handled.
    for (int i = 0; i < 4; ++i) follower->UpdatePosition(0.5f);
    EXPECT_FALSE(follower->waiting);
    EXPECT_EQ(follower->GetTransform().Position(), placed);
    EXPECT_FLOAT_EQ(follower->distanceTravelled, 2.5f);
}

TEST_F(Patrol, RunsOnPhysicsStepsAndStopsWhenPlacedOnAnEditedPath) {
    follower->speed = 5;
    for (int i = 0; i < 10; ++i) scene.RunPhysicsStep(); // 0.02 s each
    // Speed 5 over 0.2 seconds gives 1, and the guard stands at z 5 + 1 = 6.
    EXPECT_NEAR(follower->distanceTravelled, 1.0f, 1e-4);
    EXPECT_NEAR(Z(), 6, 1e-3);
    EXPECT_NEAR(follower->GetTransform().Position().x, 2, 1e-4);

    // After a change to the path the follower takes its distance from where it stands: z 12 lies 7
    // along a path that begins at 5.
    follower->GetTransform().SetPosition({2, 0, 12});
    path->NotifyChanged();
    EXPECT_NEAR(follower->distanceTravelled, 7, 1e-2);
}

TEST_F(Patrol, FacesAlongThePathOrTowardItsLookTarget) {
    follower->UpdatePosition(1);
    EXPECT_NEAR(follower->GetTransform().Forward().z, 1, 1e-3);

    // From here on the look settings decide the facing in place of the path's direction.
    follower->overrideAllign = true;
    const struct {
        MonoPathFollower::LookMode mode;
        bool worldSpace;
        // Without worldSpace the point itself serves as the direction. With it the direction runs
        // from the follower, which stands at (2, 0, 6), so (2, 0, 0) gives -z. Out turns either
        // result around.
        Vec3 point;
        Vec3 facing;
    } cases[] = {
        {MonoPathFollower::LookMode::At, false, {1, 0, 0}, {1, 0, 0}},
        {MonoPathFollower::LookMode::Out, false, {1, 0, 0}, {-1, 0, 0}},
        {MonoPathFollower::LookMode::At, true, {2, 0, 0}, {0, 0, -1}}, // a world point behind it
        {MonoPathFollower::LookMode::Out, true, {2, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        follower->lookMode = c.mode;
        follower->worldSpace = c.worldSpace;
        follower->lookAtPoint = c.point;
        // A step of 0 refreshes the facing without moving the follower, so the world-space cases
        // keep their geometry.
        follower->UpdatePosition(0);
        const Vec3 f = follower->GetTransform().Forward();
        EXPECT_NEAR(Vec3::Distance(f, c.facing), 0, 1e-3) << f.x << " " << f.y << " " << f.z;
    }
    follower->lookAtType = MonoPathFollower::LookAtType::transform;
    EXPECT_EQ(follower->LookDirection(), Vec3(0, 0, 0)) << "no look target: a zero direction";
}

// In a level: a patrolling guard knocked down stays where it fell.
TEST(PatrolInPlay, AKnockedDownGuardNoLongerFollowsItsPath) {
    Testing::GameHarness h({}, 4); // a level with patrolling guards
    ASSERT_TRUE(h.Start()) << h.error();
    h.Tap("UI/Main Menu/Start Button");
    std::vector<MonoPathFollower*> followers;
    h.scene().FindByPath("Level Holder/Level")->GetComponentsInChildren(followers);
    ASSERT_FALSE(followers.empty());
    MonoPathFollower& follower = *followers[0];
    const float before = follower.distanceTravelled;
    // Waiting for real progress first proves that the guard was walking; otherwise standing still
    // after the fall would show nothing.
    ASSERT_TRUE(h.RunUntil([&] { return follower.distanceTravelled > before + 0.5f; }, 600)) << "it patrols";
    MonoEnemyController& guard = *follower.enemyController;
    guard.ragdoll->Enable(true, false);
    ASSERT_TRUE(guard.IsRagdolled());
    const float travelled = follower.distanceTravelled;
    const Vec3 at = follower.GetTransform().Position();
    h.Frames(30);
    // Compared exactly: once the guard is down, neither the distance nor the position may change
    // at all over the 30 frames.
    EXPECT_EQ(follower.distanceTravelled, travelled);
    EXPECT_EQ(follower.GetTransform().Position(), at);
}
