// The floating joystick reads the camera rig's swipe; the rig shifts the top-down view
// sideways with the ball and switches views for a shot at the gates.
#include <gtest/gtest.h>

#include "field/MonoBallController.h"
#include "flow/LayerDefault.h"
#include "input/MonoCamera.h"
#include "input/MonoJoystickController.h"
#include "passing/MonoPlayerController.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {
// Every test begins with a level already started from the menu. The joystick and the rig are
// looked up only after the game has run and the button was tapped, and a failed assertion here
// keeps the test body from running on null pointers.
class RigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(2);
        h.Tap("UI/Main Menu/Start Button");
        joystick = MonoJoystickController::Default;
        rig = MonoCamera::Default;
        ASSERT_TRUE(joystick && rig);
    }
    GameHarness h;
    MonoJoystickController* joystick = nullptr;
    MonoCamera* rig = nullptr;
};
} // namespace

TEST_F(RigFixture, DirectionIsTheFingersOffsetOverTheRadius) {
    joystick->maxOffsetNormalizedByWidth = 0.1f; // 108 pixels on a 1080-pixel screen
    // The press gets a frame of its own because the swipe is measured from the position recorded
    // in it.
    h.Press({500, 500});
    h.Frame();
    EXPECT_EQ(MonoCamera::CurSwipeNormalized(), Vec2(0, 0)) << "the first frame only records";
    EXPECT_TRUE(joystick->view->ActiveSelf()) << "shown where the finger landed";
    struct Case {
        Vec2 finger, direction;
    };
    // With a radius of 108 pixels, 54 to the right gives 0.5, 300 to the right is cut to length 1,
    // and 108 upwards gives (0, 1).
    for (const Case& k : {Case{{554, 500}, {0.5f, 0}}, Case{{800, 500}, {1, 0}}, Case{{500, 608}, {0, 1}}}) {
        h.MoveTo(k.finger);
        h.Frame();
        EXPECT_NEAR(joystick->Direction().x, k.direction.x, 1e-3f);
        EXPECT_NEAR(joystick->Direction().y, k.direction.y, 1e-3f);
    }
    EXPECT_NEAR(joystick->stick->GetTransform().LocalPosition().y, 108.0f, 1e-2f) << "the knob stops at the radius";
    // Kept before the release, since letting go clears the current direction and leaves this one
    // only as the last direction.
    const Vec2 last = joystick->Direction();
    h.Release();
    h.Frame();
    EXPECT_EQ(MonoCamera::CurSwipeNormalized(), Vec2(0, 0)) << "released: the swipe resets";
    EXPECT_EQ(joystick->Direction(), Vec2(0, 0));
    EXPECT_EQ(joystick->LastDirection(), last);
    EXPECT_FALSE(joystick->view->ActiveSelf());
}

TEST_F(RigFixture, TheTopDownViewShiftsWithTheBallWithinItsLimit) {
    // The shift is half of the ball's x, held within 3 on either side: 10 gives 5 and is cut to 3,
    // while -4 gives -2 and passes unchanged.
    rig->multiplierOffsetByX = 0.5f;
    rig->maxOffsetByX = 3;
    LayerDefault::Default->SetPlaying(false); // nobody moves the ball but the test
    Transform& ball = MonoBallController::Default->GetTransform();
    for (auto [x, offset] : {std::pair{10.0f, 3.0f}, std::pair{-4.0f, -2.0f}}) {
        // A ball still parented to a player would be carried along if that player moved during the
        // frame, so it is detached before it is placed.
        ball.SetParent(nullptr);
        ball.SetPosition({x, 0.3f, 0});
        h.Frame();
        EXPECT_NEAR(rig->vc_TopDown_CameraOffset->offset.x, offset, 1e-4f) << x;
    }
    // The aspect is width over height: 1080 / 1920 = 0.5625.
    EXPECT_FLOAT_EQ(MonoCamera::CurUIAspect(), 0.5625f);
}

TEST_F(RigFixture, AShotAtTheGatesAimsWithThePointingViewAndFliesWithTheTransitView) {
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    // Running straight, the first player meets its team-mate first: pass on, then keep
    // running until the gates' zone is reached.
    for (int i = 0; i < 3000 && !MonoPlayerController::targetIsGates; ++i) {
        // The pass is let go only once the game is no longer paused; until then the finger stays
        // down and the loop just runs frames.
        if (MonoPlayerController::pointingBall && !LayerDefault::Default->Pause()) {
            EXPECT_TRUE(rig->vcamTopDown->Object().ActiveSelf()) << "a pass to a team-mate keeps the top-down view";
            h.Release();
        } else if (!h.FingerDown() && !MonoPlayerController::ballMoving) {
            // After a pass the finger is up. Once the ball has stopped moving, a new press and an
            // upward drag of 160 pixels set the next player running, again with a frame in between
            // to record the start.
            h.Press({540, 700});
            h.Frame();
            h.MoveTo({540, 860});
        }
        h.Frame();
    }
    // The loop also ends after 3000 frames, so a run that never reached the gates must fail here
    // and not in the camera checks below.
    ASSERT_TRUE(MonoPlayerController::targetIsGates);
    // The pointing view is checked once the pause at the start of aiming is over, with the finger
    // still down; lifting it then takes the shot and brings the transit view.
    h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400);
    EXPECT_TRUE(rig->vcamPointing->Object().ActiveSelf());
    EXPECT_FALSE(rig->vcamTopDown->Object().ActiveSelf());
    h.Release();
    h.Frame();
    EXPECT_TRUE(rig->vcamTransition->Object().ActiveSelf());
    EXPECT_FALSE(rig->vcamPointing->Object().ActiveSelf());
}

TEST_F(RigFixture, TheJoystickStaysStillWhileTheGameIsNotPlaying) {
    LayerDefault::Default->SetPlaying(false);
    // The knob's rest position is read before the press, to show that the drag does not move it at
    // all.
    const Vec3 knob = joystick->stick->GetTransform().LocalPosition();
    h.Press({500, 500});
    h.Frame();
    h.MoveTo({700, 650});
    // More than one frame runs, so the stillness is not just that of a first frame which only
    // records the touch.
    h.Frames(3);
    EXPECT_FALSE(joystick->view->ActiveSelf()) << "not shown";
    EXPECT_EQ(joystick->Direction(), Vec2(0, 0));
    EXPECT_EQ(joystick->stick->GetTransform().LocalPosition(), knob);
    h.Release();
    h.Frame();
    // A drag that was ignored must not leave a last direction behind when the finger lifts.
    EXPECT_EQ(joystick->LastDirection(), Vec2(0, 0));
}

// The shot effect plays with the transit view of a shot at the gates and stops with
// any other view.
TEST_F(RigFixture, TheShotEffectPlaysOnlyWithTheTransitView) {
    ParticleSystem& shot = *MonoBallController::Default->particlesOnEpicHit;
    // The pointing view needs an object to aim at; an empty one is enough here.
    SceneObject& gates = h.scene().CreateObject("Gates Aim");
    // Transit comes before each of the other views, so every stop is checked on an effect that was
    // playing, and the later transits show that it can start again.
    const struct {
        const char* view;
        bool plays;
    } steps[] = {{"transit", true}, {"top-down", false}, {"transit", true}, {"pointing", false}, {"transit", true}, {"top-down", false}};
    for (const auto& s : steps) {
        // Held as a string so that the comparisons below compare text and not pointers.
        const std::string view = s.view;
        if (view == "transit") rig->SetTransitCamera();
        else if (view == "top-down") rig->SetTopDownCamera();
        else rig->SetPointingCamera(gates);
        // No frame runs between the switch and this check: the effect must follow the view within
        // the call.
        EXPECT_EQ(shot.IsEmitting(), s.plays) << s.view;
    }
}
