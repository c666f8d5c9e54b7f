// The pass arc: the chord, the control point beside it, the circle through the three
// points, the arc's length and flight time, and where the ball is at a flight time.
#include <gtest/gtest.h>

#include <cmath>

#include "flow/DataGameMain.h"
#include "passing/MonoPlayerController.h"
#include "platform/scene/Scene.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// The pass is described by static state of the player controller and by the default game settings,
// so the fixture puts its own in place and restores both afterwards. The chord runs 10 units along
// z and the ball flies 20 units per second, so a straight pass takes 0.5 s.
class ArcFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MonoPlayerController::ResetStatics();
        settings.ballSpeed = 20;
        previous = DataGameMain::Default;
        DataGameMain::Default = &settings;
        from.GetTransform().SetPosition({0, 0, 0});
        to.GetTransform().SetPosition({0, 0, 10});
        info = std::make_shared<BallTransitionInfo>();
        info->from = &from;
        info->to = &to;
        MonoPlayerController::ballTransitionInfo = info;
    }
    void TearDown() override {
        // The static pass info points at objects of this fixture's scene, so it is dropped before
        // the scene is destroyed.
        MonoPlayerController::ResetStatics();
        DataGameMain::Default = previous;
    }
    DataGameMain settings;
    DataGameMain* previous = nullptr;
    // Declared before the objects below, whose initializers create them in this scene; members are
    // built in the order of declaration.
    Scene scene;
    SceneObject& from = scene.CreateObject("from");
    SceneObject& to = scene.CreateObject("to");
    MonoPlayerController& kicker = scene.CreateObject("kicker").AddComponent<MonoPlayerController>();
    std::shared_ptr<BallTransitionInfo> info;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST_F(ArcFixture, BentPassAlongZBowsToTheSideOfItsSign) {
    struct Case {
        float c;
        Vec3 control, circleCenter;
    };
    // The control point lies c times half the chord to the side: 0.5 * 5 = 2.5. The circle's
    // radius is (5² + 2.5²) / (2 * 2.5) = 6.25, which puts its centre at 2.5 - 6.25 = -3.75. The
    // arc is 2 * asin(5 / 6.25) * 6.25 = 11.591 long and takes 11.591 / 20 = 0.5796 s.
    for (const Case& k : {Case{0.5f, {2.5f, 0, 5}, {-3.75f, 0, 5}}, Case{-0.5f, {-2.5f, 0, 5}, {3.75f, 0, 5}}}) {
        MonoPlayerController::trajectoryCirculation = k.c;
        ExpectNear(info->Center(), {0, 0, 5});
        EXPECT_FLOAT_EQ(info->LinearDistance(), 10.0f);
        ExpectNear(info->ControlPoint(), k.control);
        ExpectNear(info->CircleCenter(), k.circleCenter);
        EXPECT_NEAR(info->Distance(), 11.591f, 1e-3f);
        EXPECT_NEAR(info->TimeToMove(), 0.5796f, 1e-4f);
        EXPECT_NEAR(info->LinearTimeToMove(), 0.5f, 1e-6f);
        // The ball passes the control point at half its flight time.
        ExpectNear(kicker.CalculateBallPositionInTransition(info->TimeToMove() / 2), k.control);
        // Times outside the flight are held to its ends: before the start the ball is at the
        // kicker's end, after it at the target.
        ExpectNear(kicker.CalculateBallPositionInTransition(-1.0f), {0, 0, 0});
        ExpectNear(kicker.CalculateBallPositionInTransition(5.0f), {0, 0, 10});
    }
}

TEST_F(ArcFixture, AlmostStraightCountsAsStraightUpTo0_001) {
    MonoPlayerController::trajectoryCirculation = 0.001f;
    EXPECT_FLOAT_EQ(info->Distance(), 10.0f);
    ExpectNear(kicker.CalculateBallPositionInTransition(0.25f), {0, 0, 5}, 1e-5f);
    MonoPlayerController::trajectoryCirculation = 0.0011f;
    // A very flat arc: its length is the chord's within single-precision angle rounding,
    // but the ball leaves the line.
    EXPECT_NEAR(info->Distance(), 10.0f, 0.02f);
    // The bow at the middle is 0.0011 * 5 = 0.0055, just above the bound checked here.
    EXPECT_GT(kicker.CalculateBallPositionInTransition(info->TimeToMove() / 2).x, 0.005f) << "c = 0.0011 flies an arc";
}

TEST_F(ArcFixture, NearlyHalfACircleAtTheLargestBend) {
    MonoPlayerController::trajectoryCirculation = 0.99f;
    const BallTransitionInfo::Arc arc = BallTransitionInfo::Compute({0, 0, 0}, {0, 0, 10}, 0.99f);
    // The bow is 0.99 * 5 = 4.95, so the radius is (25 + 24.5025) / 9.9 = 5.00025; a full half
    // circle would be about 15.708 long, a little more than the arc checked next.
    EXPECT_NEAR(arc.radius, 5.00025f, 1e-3f);
    EXPECT_NEAR(info->Distance(), 15.608f, 2e-3f);
}

TEST_F(ArcFixture, ATargetStraightAboveWithABendHasNoFlightTime) {
    // The arc is laid out in the horizontal plane, where these two points coincide, so the bent
    // pass has no chord to bow from. Code that uses the flight time has to cope with a value that
    // is not finite.
    to.GetTransform().SetPosition({0, 3, 0});
    MonoPlayerController::trajectoryCirculation = 0.5f;
    EXPECT_FALSE(std::isfinite(info->TimeToMove())) << "no horizontal extent: the pass arrives at once";
    MonoPlayerController::trajectoryCirculation = 0.0f;
    EXPECT_NEAR(info->Distance(), 3.0f, 1e-5f) << "the straight pass flies the line";
}
