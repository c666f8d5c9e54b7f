// A walk through the first level: start, run to the first team-mate, aim in slow
// motion, release, and watch the ball fly the arc to the receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "field/MonoBallController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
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
