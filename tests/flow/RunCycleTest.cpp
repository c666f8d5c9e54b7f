// The run from launch to the end of a level and back: failures and retries, wins and
// the next level, what is told to analytics and the advertising, and the level to play
// remembered across launches.
#include <gtest/gtest.h>

#include "field/MonoBallController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Application.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/store/PreferencesStore.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Needs a started game, since both the Default layer and its component are dereferenced unchecked.
Advertising& Ads() { return *LayerDefault::Default->Object().GetComponent<Advertising>(); }

// Holds the finger dragged in `direction` (pixels from the press point) from the start
// menu until the level ends; releases (kicks) whenever a pass is aimed.
void PlayHolding(GameHarness& h, Vec2 direction, int maxFrames = 3000) {
    // Play begins with the menu button; after it the loop repeats one cycle: drag, release once a
    // pass is aimed, wait for the flight to end, then press again. The frame between the press and
    // the move lets the game see the press point first, so the move counts as a drag from there.
    h.Tap("UI/Main Menu/Start Button");
    const Vec2 press{540, 700};
    h.Press(press);
    h.Frame();
    h.MoveTo(press + direction);
    // The frame limit keeps a run that never ends from hanging the test. Reaching it is not
    // reported here, so callers check the resulting state themselves.
    for (int i = 0; i < maxFrames && LayerDefault::Default->Playing(); ++i) {
        if (MonoPlayerController::pointingBall && h.FingerDown()) {
            h.Release();
        } else if (!h.FingerDown() && !MonoPlayerController::ballMoving) {
            h.Press(press);
            h.Frame();
            h.MoveTo(press + direction);
        }
        h.Frame();
    }
    // The level can end with the finger still down, and a held finger would get in the way of the
    // next tap.
    h.Release();
}

// Only the drag differs between the two helpers: 130 pixels straight to the left here, 130
// straight up the pitch in the next.
void FailIntoTheLeftWall(GameHarness& h) { PlayHolding(h, {-130, 0}, 600); }
void WinStraightAhead(GameHarness& h) { PlayHolding(h, {0, 130}, 3000); }

} // namespace

TEST(RunCycle, ABorderFailsTheLevelAndBouncesTheBallAlongTheNormal) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    FailIntoTheLeftWall(h);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    EXPECT_FALSE(LayerDefault::Default->Playing());
    // Aiming and flight must both be over, and the clock back at full speed, or the retry would
    // begin with leftovers of the failed run.
    EXPECT_FLOAT_EQ(LayerDefault::TimeScale, 1.0f);
    EXPECT_FALSE(MonoPlayerController::pointingBall || MonoPlayerController::ballMoving);
    RigidBody& ball = *MonoBallController::Default->rigidbody;
    // A carried ball is kinematic. After the failure it must be an ordinary falling body,
    // otherwise the bounce velocity checked below would not move it.
    EXPECT_FALSE(ball.IsKinematic());
    EXPECT_TRUE(ball.UseGravity());
    EXPECT_GT(ball.Velocity().x, 1.0f) << "bounced off the left wall, to +x";
    EXPECT_NEAR(ball.Velocity().Length(), DataGameMain::Default->playerSpeedMove, 1.5f)
        << "at the speed it had when it touched";
    h.Frames(10);
    EXPECT_GT(ball.GetTransform().Position().x, -5.0f) << "it flies back onto the pitch, past the player";
}

TEST(RunCycle, RetryAfterAFailureAsksForOneAdvertisementAndReplaysTheLevel) {
    // The recorder is made before the harness so that it hears everything from the launch on, and
    // it outlives the game that reports to it.
    AnalyticsRecorder events;
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    EXPECT_EQ(Ads().Requests(), 0) << "the first start after launch asks for nothing";
    EXPECT_TRUE(events.Events().empty());
    FailIntoTheLeftWall(h);
    ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    h.Frames(60); // the failed screen waits for the bounce, then fades in
    h.Tap("UI/Failed/Retry Button");
    EXPECT_EQ(Ads().Requests(), 1);
    EXPECT_EQ(events.Count("level_0_restarted"), 1);
    EXPECT_EQ(LayerDefault::Default->curLevelIndex, 0);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
    EXPECT_FALSE(LayerDefault::Default->Playing());
    EXPECT_EQ(DataGameMain::Default->Scores, 0);
    EXPECT_FLOAT_EQ(LayerDefault::Default->AnimSpeedGlobal(), 1.0f);
    // The rebuilt level carries the ball again, at its first player's feet.
    MonoPlayerController* first = MonoPlayerController::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isFirstOnStart);
    // The ball is parented to the capture point of the player it starts with, so it follows that
    // player without physics. This also shows that Default and Current refer to the rebuilt level
    // and not the failed one.
    EXPECT_EQ(MonoBallController::Default->GetTransform().Parent(), &first->ballCapturePoint->GetTransform());
    EXPECT_TRUE(MonoBallController::Default->rigidbody->IsKinematic()) << "carried again, not rolling";
}

TEST(RunCycle, AWinGoesOnToTheNextLevelWhichIsRememberedAcrossLaunches) {
    AnalyticsRecorder events;
    std::filesystem::path saveDir;
    {
        // The inner block ends the first game before the second is launched, as both are reached
        // through the same static Default pointers. Only the folder's path is carried out of it.
        GameHarness h;
        saveDir = h.saveDir();
        ASSERT_TRUE(h.Start()) << h.error();
        WinStraightAhead(h);
        ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::Win) << "the straight run ends in the gates";
        EXPECT_TRUE(LayerDefault::Default->PlayerWon());
        EXPECT_EQ(events.Count("level_0_won"), 1);
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(PreferencesStore::GetInt(LayerDefault::SaveKeyLastLevelIndex, -1), 0)
            << "a won level is played again unless continue is pressed";
        h.Frames(40);
        h.Tap("UI/Win/Continue Button");
        EXPECT_EQ(LayerDefault::Default->curLevelIndex, 1);
        EXPECT_EQ(events.Count("level_1_started"), 1);
        EXPECT_EQ(Ads().Requests(), 0) << "no advertisement after a win";
        EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
        // Keep the save folder for the relaunch.
        std::filesystem::copy(saveDir, saveDir.string() + "_kept", std::filesystem::copy_options::recursive);
    }
    // The second game starts on the copied folder, so index 1 can only come from what the first
    // one saved.
    GameHarness relaunch(saveDir.string() + "_kept");
    ASSERT_TRUE(relaunch.Start()) << relaunch.error();
    EXPECT_EQ(LayerDefault::Default->curLevelIndex, 1);
    std::filesystem::remove_all(saveDir.string() + "_kept");
}

TEST(RunCycle, StoredIndicesOutsideTheListPlayTheFirstLevel) {
    // One index lies below the list and one far beyond its end.
    for (int stored : {-3, 1000}) {
        GameHarness h;
        // The save folder has to be chosen before the write, so that the index lands where the
        // starting game will read it.
        Application::SetSaveDir(h.saveDir().string());
        PreferencesStore::SetInt(LayerDefault::SaveKeyLastLevelIndex, stored);
        ASSERT_TRUE(h.Start()) << h.error();
        EXPECT_EQ(LayerDefault::Default->curLevelIndex, 0) << stored;
        // The bad index is also overwritten in the store, so the next launch finds 0.
        EXPECT_EQ(PreferencesStore::GetInt(LayerDefault::SaveKeyLastLevelIndex, -1), 0) << stored;
    }
}

TEST(RunCycle, WinningTheLastLevelWrapsToTheFirst) {
    AnalyticsRecorder events;
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    LayerDefault& level = *LayerDefault::Default;
    // No level is played here: the last index and the win are set by hand, and Restart acts on
    // them. With n levels it goes from n - 1 to 0.
    level.curLevelIndex = static_cast<int>(level.levels.size()) - 1;
    level.SetPlayerWon(true);
    level.Restart();
    EXPECT_EQ(level.curLevelIndex, 0);
    EXPECT_EQ(events.Count("level_0_started"), 1);
    level.SetPlayerWon(true);
    level.SetPlayerWon(true);
    // The win set before Restart was reported under the last level's index, so only the two writes
    // after it count for level 0. This holds as long as the list has more than one level.
    EXPECT_EQ(events.Count("level_0_won"), 2) << "every write of true reports a win";
}
