// A restart while a pass is in the air (the Continue button tapped right on the winning
// shot): the new level starts with no pass in flight, its player runs, and the camera
// and the ball are where a new level puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "field/MonoBallController.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "input/MonoCamera.h"
#include "passing/MonoPlayerController.h"
#include "platform/camera/CameraBlender.h"
#include "platform/camera/VirtualCamera.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

TEST(RestartMidPass, TheNextLevelsPlayerRunsAgain) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    ASSERT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600));
    // The first level's tutorial pauses the first aim; a release is seen only after it.
    h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400);
    h.Release();
    h.Frame();
    ASSERT_TRUE(MonoPlayerController::ballMoving) << "the pass is in the air";

    LayerDefault::Default->Restart();
    EXPECT_FALSE(MonoPlayerController::ballMoving);
    EXPECT_FALSE(MonoPlayerController::pointingBall);
    EXPECT_FALSE(MonoPlayerController::ballTransitionInfo);
    MonoPlayerController* first = MonoPlayerController::Current();
    ASSERT_TRUE(first);
    const float startZ = first->GetTransform().Position().z;

    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    ASSERT_TRUE(LayerDefault::Default->Playing());
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    h.Frames(60);
    EXPECT_GT(first->GetTransform().Position().z, startZ + 2.0f) << "the player of the new level never ran";
}

namespace {

// Plays the first level straight ahead from the menu until the ball enters the gates.
bool ShootIntoTheGates(GameHarness& h) {
    h.Tap("UI/Main Menu/Start Button");
    const Vec2 press{540, 700};
    h.Press(press);
    h.Frame();
    h.MoveTo(press + Vec2{0, 130});
    for (int i = 0; i < 3000 && MonoUI::Default->CurState() != MonoUI::State::Win; ++i) {
        if (MonoPlayerController::pointingBall && h.FingerDown() && !LayerDefault::Default->Pause()) {
            h.Release();
        } else if (!h.FingerDown() && !MonoPlayerController::ballMoving && LayerDefault::Default->Playing()) {
            h.Press(press);
            h.Frame();
            h.MoveTo(press + Vec2{0, 130});
        }
        h.Frame();
    }
    h.Release();
    return MonoUI::Default->CurState() == MonoUI::State::Win;
}

} // namespace

// Continue tapped while the winning shot is still flying into the net: the next level
// starts from the running view, with the ball at its first player's feet, exactly as a
// Continue after the ball has landed.
TEST(RestartMidPass, ContinueDuringTheWinningFlightPutsCameraAndBallBack) {
    for (int framesAfterGoal : {0, 1, 2, 3, 30}) {
        SCOPED_TRACE("Continue pressed " + std::to_string(framesAfterGoal) + " frames after the goal");
        GameHarness h;
        ASSERT_TRUE(h.Start()) << h.error();
        ASSERT_TRUE(ShootIntoTheGates(h));
        h.Frames(framesAfterGoal);
        const bool inFlight = MonoPlayerController::ballMoving;
        if (framesAfterGoal <= 1) {
            ASSERT_TRUE(inFlight) << "the case must catch the ball in the air";
        }
        h.Tap("UI/Win/Continue Button"); // the click lands on the second of its two frames
        ASSERT_EQ(LayerDefault::Default->curLevelIndex, 1);
        h.Frames(3);

        MonoCamera& rig = *MonoCamera::Default;
        EXPECT_EQ(rig.CurActiveVCam(), rig.vcamTopDown.Get()) << "the running view is live";
        EXPECT_FALSE(rig.vcamTransition->Object().ActiveSelf());
        EXPECT_FALSE(rig.vcamPointing->Object().ActiveSelf());
        MonoPlayerController* first = MonoPlayerController::Current();
        ASSERT_TRUE(first && first->isFirstOnStart);
        const Vec3 feet = first->ballCapturePoint->GetTransform().Position();
        const Vec3 ball = MonoBallController::Default->GetTransform().Position();
        EXPECT_LT(Vec3::Distance(ball, feet), 0.01f) << "ball at " << ball.x << ", " << ball.y << ", " << ball.z;
        // The live view frames the new level's start, not the old goal.
        const Vec3 eye = rig.cam->GetTransform().Position();
        EXPECT_LT(std::fabs(eye.z - rig.vcamTopDown->followBody.offset.z - feet.z), 1.0f) << "camera z " << eye.z;
        EXPECT_FALSE(rig.cameraBrain->IsBlending()) << "the new level is shown at once";
    }
}
