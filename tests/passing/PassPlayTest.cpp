// A walk through the first level: start, run to the first team-mate, aim in slow
// motion, release, and watch the ball fly the arc to the receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Time.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

MonoPlayerController* PlayerNamed(Scene& scene, const std::string& name) {
    SceneObject* o = scene.FindByPath("Level Holder/Level/" + name);
    return o ? o->GetComponent<MonoPlayerController>() : nullptr;
}

// Starts the run and holds the finger dragged straight up: the current player runs
// forward until it touches a team-mate and starts aiming.
void RunToFirstContact(GameHarness& h) {
    h.Tap("UI/Main Menu/Start Button");
    ASSERT_TRUE(LayerDefault::Default->Playing());
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    ASSERT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600)) << "never reached a team-mate";
    // The first level's tutorial holds the first aim for three seconds.
    ASSERT_TRUE(h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400)) << "the tutorial pause never ended";
}

} // namespace

TEST(PassPlay, RunAimReleaseAndTheReceiverTakesTheBall) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(3);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
    MonoPlayerController* first = PlayerNamed(h.scene(), "Player 1");
    MonoPlayerController* second = PlayerNamed(h.scene(), "Player 2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(MonoPlayerController::Current(), first);

    RunToFirstContact(h);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Play);
    const float slow = DataGameMain::Default->slowMotionTimeScale;
    EXPECT_FLOAT_EQ(LayerDefault::TimeScale, slow);
    EXPECT_FLOAT_EQ(LayerDefault::Default->AnimSpeedGlobal(), slow);
    ASSERT_TRUE(MonoPlayerController::ballTransitionInfo);
    EXPECT_EQ(MonoPlayerController::ballTransitionInfo->assignNewController.Get(), second);
    EXPECT_GT(first->GetTransform().Position().z, 5.0f) << "the first player ran forward";

    // Aim a little to the side, then let go. While aiming, the preview shows one run of
    // dots from the second on (the first would sit in the kicker's feet), the rest hidden;
    // once the ball flies, none.
    const MonoTrajectoryMarker& marker = *first->Object().GetComponent<MonoTrajectoryMarker>();
    auto shownDots = [&] {
        std::vector<int> shown;
        const auto& dots = marker.objects;
        for (size_t i = 0; i < dots.size(); ++i)
            if (dots[i] && dots[i]->Object().ActiveInHierarchy()) shown.push_back(static_cast<int>(i));
        return shown;
    };
    for (int x : {600, 420, 700}) {
        h.MoveTo({static_cast<float>(x), 860});
        h.Frames(6);
        const std::vector<int> shown = shownDots();
        ASSERT_FALSE(shown.empty()) << "aiming at x " << x;
        for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], static_cast<int>(k) + 1) << "aiming at x " << x;
        // One dot per step of flight time up to the receiver (give or take the one the
        // flight time may have crossed since the last physics step placed them).
        const float flight = MonoPlayerController::ballTransitionInfo->TimeToMove();
        const int expected = std::min(static_cast<int>(flight / marker.step), MonoTrajectoryMarker::kPoolSize) - 1;
        EXPECT_NEAR(static_cast<int>(shown.size()), expected, 1) << "aiming at x " << x;
    }
    h.Release();
    h.Frame();
    EXPECT_TRUE(shownDots().empty());
    EXPECT_TRUE(MonoPlayerController::ballMoving);
    EXPECT_FALSE(MonoPlayerController::pointingBall);
    EXPECT_FLOAT_EQ(LayerDefault::TimeScale, 1.0f);
    EXPECT_FLOAT_EQ(LayerDefault::Default->AnimSpeedGlobal(), 1.0f);

    ASSERT_TRUE(h.RunUntil([&] { return MonoPlayerController::Current() == second; }, 300)) << "the pass never arrived";
    Transform& ball = MonoBallController::Default->GetTransform();
    EXPECT_EQ(ball.Parent(), &second->ballCapturePoint->GetTransform());
    EXPECT_EQ(ball.LocalPosition(), Vec3(0, 0, 0));
    EXPECT_FALSE(MonoPlayerController::ballTransitionInfo);
    EXPECT_TRUE(MonoPlayerController::ballMoving) << "still settling";
    ASSERT_TRUE(h.RunUntil([] { return !MonoPlayerController::ballMoving; }, 40)) << "settled within 0.5 s";
    EXPECT_TRUE(LayerDefault::Default->Playing());
}

TEST(PassPlay, TeamMatesTheBallHasLeftFarBehindSwitchOff) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    MonoPlayerController* first = PlayerNamed(h.scene(), "Player 1");
    MonoPlayerController* second = PlayerNamed(h.scene(), "Player 2");
    h.Tap("UI/Main Menu/Start Button");
    const float limit = first->GetTransform().Position().z + DataGameMain::Default->enemyDisableDistance;
    // The second player carries the ball with its capture point exactly at the limit.
    second->SetAsCurrent();
    const float ahead = second->ballCapturePoint->GetTransform().Position().z - second->GetTransform().Position().z;
    auto placeBallAt = [&](float z) {
        const Vec3 p = second->GetTransform().Position();
        second->GetTransform().SetPosition({p.x, p.y, z - ahead});
        h.Frame();
    };
    placeBallAt(limit);
    EXPECT_NEAR(MonoBallController::Default->GetTransform().Position().z, limit, 1e-3f);
    EXPECT_TRUE(first->Object().ActiveSelf()) << "exactly at the distance it stays";
    placeBallAt(limit + 0.01f);
    EXPECT_FALSE(first->Object().ActiveSelf());
    EXPECT_TRUE(second->Object().ActiveSelf()) << "the current player never switches off";
}

namespace {
// The first level at its first aim: Player 1 aims at Player 2.
class FirstAim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Start()) << h.error();
        first = PlayerNamed(h.scene(), "Player 1");
        RunToFirstContact(h);
        ASSERT_TRUE(first && MonoPlayerController::ballTransitionInfo);
    }
    GameHarness h;
    MonoPlayerController* first = nullptr;
};

// Counts OnMoveEnd while it lives.
struct MoveEndCount {
    static inline int count = 0;
    static void Counted() { ++count; }
    MoveEndCount() {
        count = 0;
        MonoPlayerController::OnMoveEnd().Subscribe(Delegate::From(&Counted));
    }
    ~MoveEndCount() { MonoPlayerController::OnMoveEnd().Unsubscribe(Delegate::From(&Counted)); }
};
} // namespace

// A flight of D seconds at a physics step of h makes ceil(D / h) moves, and every move
// turns the ball by the same increment: 600 degrees a second, about the right axis for
// a straight pass and more about the vertical the more it bends, against the bend.
TEST(PassPlay, AFlightMakesCeilDOverHMovesAndSpinsTheBallByItsBend) {
    for (float x : {540.0f, 700.0f, 380.0f}) {
        SCOPED_TRACE(testing::Message() << "aiming at x " << x);
        GameHarness h;
        ASSERT_TRUE(h.Start()) << h.error();
        MonoPlayerController* second = PlayerNamed(h.scene(), "Player 2");
        RunToFirstContact(h);
        h.MoveTo({x, 860});
        h.Frames(6);
        std::shared_ptr<BallTransitionInfo> info = MonoPlayerController::ballTransitionInfo;
        ASSERT_TRUE(info);
        h.Release();
        h.Frame();
        const float c = MonoPlayerController::trajectoryCirculation;
        if (x != 540) {
            EXPECT_GT(std::fabs(c), 0.2f);
        }
        const float step = Time().fixedDeltaTime;
        const float flight = info->TimeToMove();
        const float sign = c >= 0 ? -1.0f : 1.0f;
        const Quat turn = Quat::Euler(Vec3((1 - std::fabs(c)) * sign, std::fabs(c) * sign, 0) * (600.0f * step));
        const int moves = static_cast<int>(std::ceil(flight / step));
        struct Sample {
            Quat rotation;
            long moves;
        };
        std::vector<Sample> samples;
        Transform& ball = MonoBallController::Default->GetTransform();
        for (int i = 0; i < 300 && MonoPlayerController::Current() != second; ++i) {
            samples.push_back({ball.Rotation(), std::lround(info->elapsedTime / step)});
            h.Frame();
        }
        ASSERT_EQ(MonoPlayerController::Current(), second) << "the pass never arrived";
        EXPECT_EQ(std::lround(info->elapsedTime / step), moves) << "flight " << flight << " s";
        int compared = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const long m = samples[i].moves - samples[i - 1].moves;
            if (m <= 0 || samples[i - 1].moves < 1 || samples[i].moves > moves - 1) continue;
            Quat want = samples[i - 1].rotation;
            for (long k = 0; k < m; ++k) want = want * turn;
            EXPECT_GT(std::fabs(Quat::Dot(want, samples[i].rotation)), 0.99999f) << "after move " << samples[i].moves;
            ++compared;
        }
        EXPECT_GE(compared, 4) << moves << " moves";
    }
}

// A failure in mid-flight stops the flight where it is: no arrival, no OnMoveEnd.
TEST_F(FirstAim, AFailureInFlightEndsItWithoutAnArrival) {
    std::shared_ptr<BallTransitionInfo> info = MonoPlayerController::ballTransitionInfo;
    h.Release();
    h.Frames(5);
    ASSERT_TRUE(MonoPlayerController::ballMoving);
    MoveEndCount moveEnds;
    SceneObject& border = h.scene().CreateObject("Border");
    border.SetLayer(DataGameMain::LayerBorder);
    Contact touch;
    touch.other = &border;
    touch.pointCount = 1;
    touch.points[0].normal = {1, 0, 0};
    MonoBallController::Default->OnContactBegin(touch);
    ASSERT_FALSE(LayerDefault::Default->Playing());
    const float elapsed = info->elapsedTime;
    h.Frames(120);
    EXPECT_EQ(moveEnds.count, 0);
    EXPECT_EQ(info->elapsedTime, elapsed) << "the flight moved no further";
    EXPECT_EQ(MonoPlayerController::Current(), first);
    EXPECT_EQ(MonoPlayerController::ballTransitionInfo, info);
}

// A shot at the gates has no receiver: the kicker stays current, turns to face +z, and
// the pass's record stays until the next level.
TEST_F(FirstAim, AShotAtTheGatesLeavesTheKickerCurrentAndTheRecordInPlace) {
    std::shared_ptr<BallTransitionInfo> info = MonoPlayerController::ballTransitionInfo;
    MonoGatesController* gates = MonoGatesController::Current();
    ASSERT_TRUE(gates && gates->targetPoint);
    info->assignNewController = nullptr; // aimed at the gates instead of the team-mate
    info->to = gates->targetPoint.Get();
    MoveEndCount moveEnds;
    h.Release();
    ASSERT_TRUE(h.RunUntil([] { return MoveEndCount::count > 0; }, 600)) << "the shot never arrived";
    EXPECT_EQ(moveEnds.count, 1);
    EXPECT_EQ(MonoPlayerController::Current(), first);
    EXPECT_EQ(MonoPlayerController::ballTransitionInfo, info);
    ASSERT_TRUE(h.RunUntil([] { return !MonoPlayerController::ballMoving; }, 60)) << "settled within 0.5 s";
    EXPECT_GT(first->GetTransform().Forward().z, 0.9999f) << "the kicker faces +z";
    EXPECT_EQ(MonoPlayerController::ballTransitionInfo, info);
}

// While aiming, a flight time of n steps and a bit shows dots 1 .. n-1 (dot 0 would sit
// in the kicker's feet; the pool ends at dot 49), each on the flight path at its time.
TEST_F(FirstAim, ThePreviewShowsDotsOneToNMinusOneOnTheFlightPath) {
    MonoTrajectoryMarker& marker = *first->Object().GetComponent<MonoTrajectoryMarker>();
    const BallTransitionInfo& info = *MonoPlayerController::ballTransitionInfo;
    const struct {
        float steps; // flight time over the step
        int lastDot; // dots 1 .. lastDot shown, 0 for none
    } cases[] = {{1.5f, 0}, {2.5f, 1}, {4.5f, 3}, {7.5f, 6}, {49.5f, 48}, {50.5f, 49}, {120.5f, 49}, {0.9f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        marker.step = info.TimeToMove() / c.steps;
        h.scene().RunPhysicsStep();
        std::vector<int> shown, want;
        for (size_t i = 0; i < marker.objects.size(); ++i)
            if (marker.objects[i]->Object().ActiveSelf()) shown.push_back(static_cast<int>(i));
        for (int i = 1; i <= c.lastDot; ++i) want.push_back(i);
        EXPECT_EQ(shown, want);
        for (int i : shown) {
            const Vec3 at = marker.objects[static_cast<size_t>(i)]->GetTransform().Position();
            EXPECT_LT(Vec3::Distance(at, first->CalculateBallPositionInTransition(marker.step * static_cast<float>(i))), 0.05f) << "dot " << i;
        }
    }
}

// The top-down camera's target takes the ball's z and keeps its own x and y; the
// attached object sits on the ball.
TEST(PassPlay, TheBallFollowersKeepUpWithTheBall) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    LayerDefault::Default->SetPlaying(false); // nobody moves the ball but the test
    std::vector<MonoAttachToBall*> attached;
    for (Transform* root : h.scene().RootTransforms()) root->Object().GetComponentsInChildren(attached);
    ASSERT_FALSE(attached.empty());
    ASSERT_TRUE(MonoBallTracker::Default);
    Transform& ball = MonoBallController::Default->GetTransform();
    Transform& tracker = MonoBallTracker::Default->GetTransform();
    for (const Vec3 at : {Vec3(3, 1, 40), Vec3(-2, 0.5f, 12)}) {
        ball.SetParent(nullptr);
        ball.SetPosition(at);
        tracker.SetPosition({0, 10, 5});
        h.Frame();
        EXPECT_LT(Vec3::Distance(tracker.Position(), Vec3(0, 10, at.z)), 1e-4f);
        for (MonoAttachToBall* a : attached) EXPECT_LT(Vec3::Distance(a->GetTransform().Position(), at), 1e-4f);
    }
}
