// The progress panel in the real game: the score counter pulses and counts to every new
// score, a second change restarts the count from the shown value, and the bar and the
// slider follow the ball from the first player's start towards the gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoPanelProgress.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

struct ProgressPanel : ::testing::Test {
    GameHarness h;
    MonoPanelProgress* progress = nullptr;

    void SetUp() override {
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(3);
        progress = MonoPanelProgress::Default;
        ASSERT_TRUE(progress);
        ASSERT_TRUE(progress->animatorScoresCounter && progress->progressBar &&
                    progress->progressBarSlider && progress->textScoresCounter)
            << "the scene wires every reference";
        h.Tap("UI/Main Menu/Start Button");
        ASSERT_TRUE(LayerDefault::Default->Playing());
    }
    void SetScores(int v) { DataGameMain::Default->Scores = v; }
    std::string Shown() const { return progress->textScoresCounter->text; }
};

} // namespace

TEST_F(ProgressPanel, ASecondScoreMidCountRestartsFromTheShownValueAndPulsesAgain) {
    StateAnimator& pulse = *progress->animatorScoresCounter;
    SetScores(500);
    h.Frame();
    EXPECT_EQ(pulse.CurrentState(), MonoPanelProgress::AnimKeyScoresAdd);
    EXPECT_TRUE(pulse.IsPlaying());

    // A third of the way through the count, the score changes again.
    h.Frames(static_cast<int>(progress->scoresAnimTime / GameHarness::kFrame / 3));
    const int midway = progress->curScores;
    ASSERT_GT(midway, 0);
    ASSERT_LT(midway, 500);
    EXPECT_EQ(Shown(), std::to_string(midway)) << "the label shows the counted value";
    const float pulseBefore = pulse.NormalizedTime();
    ASSERT_GT(pulseBefore, 0.2f);

    SetScores(1000);
    h.Frame();
    EXPECT_LT(pulse.NormalizedTime(), pulseBefore) << "the pulse replays from its start";
    EXPECT_GE(progress->curScores, midway) << "the count goes on from where it was, not from 0";
    EXPECT_LT(progress->curScores, 500) << "the first count was stopped, not run to its end";

    int last = progress->curScores;
    bool monotonic = true;
    h.RunUntil(
        [&] {
            monotonic = monotonic && progress->curScores >= last;
            last = progress->curScores;
            return progress->curScores == 1000;
        },
        120);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(progress->curScores, 1000);
    EXPECT_EQ(Shown(), "1000");

    // Outside a live run a new score is not picked up; the next live frame counts down.
    LayerDefault::Default->SetPlaying(false);
    SetScores(0);
    h.Frames(60);
    EXPECT_EQ(Shown(), "1000");
    LayerDefault::Default->SetPlaying(true);
    ASSERT_TRUE(h.RunUntil([&] { return progress->curScores == 0; }, 120));
    EXPECT_EQ(Shown(), "0");
}

TEST_F(ProgressPanel, BarAndSliderFollowTheBallTowardsTheGates) {
    MonoPlayerController* first = LayerDefault::Default->playerCtrlStartFrom.Get();
    ASSERT_TRUE(first && MonoGatesController::Current());
    const float startZ = first->startPosition.z;
    const float gatesZ = MonoGatesController::Current()->GetTransform().Position().z;
    RigidBody& ball = *MonoBallController::Default->rigidbody;
    auto expected = [&] { return (ball.Position().z - startZ) / (gatesZ - startZ); };

    // Run forward until the first team-mate: the bar grows with the ball, measured over
    // the whole pitch from where the first player started.
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    const float before = progress->progressBar->FillAmount();
    int checked = 0;
    float worstBar = 0, worstSlider = 0;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            worstBar =
                std::max(worstBar, std::fabs(progress->progressBar->FillAmount() - expected()));
            worstSlider =
                std::max(worstSlider, std::fabs(progress->progressBarSlider->Value() - expected()));
            ++checked;
            return MonoPlayerController::pointingBall;
        },
        600));
    EXPECT_GT(checked, 30);
    EXPECT_LT(worstBar, 1e-4f);
    EXPECT_LT(worstSlider, 1e-4f);
    EXPECT_LT(before, 0.05f);
    EXPECT_GT(progress->progressBar->FillAmount(), 0.2f)
        << "the player ran about a quarter of the pitch";
    EXPECT_LT(progress->progressBar->FillAmount(), 0.35f);
}
