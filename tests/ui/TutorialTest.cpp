// The tutorial of the first level, played in the real game: the move hint when the run
// starts; at the first aim a 3.0 s pause in which the passing zone and then the
// receiver blink; then the pointing hint and the preview; the kick hides the hints.
// Later levels carry no tutorial.
#include <gtest/gtest.h>

#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Time.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoTutorial.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

bool Shown(GameHarness& h, const std::string& path) {
    SceneObject* o = h.scene().FindByPath(path);
    return o && o->ActiveInHierarchy();
}

bool HintsOpen(GameHarness& h) {
    SceneObject* o = h.scene().FindByPath("UI/Tutorial");
    return o && o->ActiveInHierarchy() &&
           o->GetComponent<MonoPanel>()->CurState() == MonoPanel::State::Opened;
}

// Holds the finger dragged straight up until the current player touches a team-mate.
void RunToFirstAim(GameHarness& h) {
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    ASSERT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600))
        << "never reached a team-mate";
}

// Counts the flips of an object's own active flag, frame by frame.
struct FlipCounter {
    SceneObject* object;
    bool last;
    int flips = 0;
    explicit FlipCounter(SceneObject* o) : object(o), last(o->ActiveSelf()) {}
    void Sample() {
        if (object->ActiveSelf() != last) ++flips;
        last = object->ActiveSelf();
    }
};

} // namespace

TEST(Tutorial, FirstAimPausesThreeSecondsWhileZoneAndReceiverBlinkThenShowsPointing) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(3);
    ASSERT_TRUE(MonoPanelTutorial::Default);
    EXPECT_FALSE(HintsOpen(h)) << "no hints in the menu";

    h.Tap("UI/Main Menu/Start Button");
    h.Frame();
    EXPECT_TRUE(HintsOpen(h));
    EXPECT_TRUE(Shown(h, "UI/Tutorial/Show Move"));
    EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Pointing"));

    RunToFirstAim(h);
    MonoPlayerController* kicker = MonoPlayerController::Current();
    ASSERT_TRUE(kicker && MonoPlayerController::ballTransitionInfo);
    MonoPlayerController* receiver =
        MonoPlayerController::ballTransitionInfo->assignNewController.Get();
    ASSERT_TRUE(receiver);
    EXPECT_TRUE(LayerDefault::Default->Pause());
    EXPECT_FALSE(kicker->trajectoryMarkerController->PredictionEnabled())
        << "the preview waits for the hint";

    // The zone's first flip already happened inside the aim; count from the state before.
    FlipCounter zone(kicker->passingZoneView.Get());
    zone.last = !zone.last;
    FlipCounter target(&receiver->Object());
    const bool zoneBefore = zone.last, targetBefore = target.last;
    const double start = Time().time;

    // Letting go during the pause kicks nothing.
    h.Release();
    ASSERT_TRUE(h.RunUntil(
        [&] {
            zone.Sample();
            target.Sample();
            EXPECT_FALSE(MonoPlayerController::ballMoving);
            return !LayerDefault::Default->Pause();
        },
        400));
    const double paused = Time().time - start;
    EXPECT_NEAR(paused, 3.0, 2.5 * GameHarness::kFrame);
    EXPECT_EQ(zone.flips, 10);
    EXPECT_EQ(target.flips, 10) << "the whole receiving character blinks";
    EXPECT_EQ(kicker->passingZoneView->ActiveSelf(), zoneBefore);
    EXPECT_EQ(receiver->Object().ActiveSelf(), targetBefore);
    EXPECT_TRUE(receiver->Object().ActiveSelf());
    EXPECT_TRUE(MonoPlayerController::pointingBall) << "still aiming";
    EXPECT_TRUE(kicker->trajectoryMarkerController->PredictionEnabled());
    EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Move"));
    EXPECT_TRUE(Shown(h, "UI/Tutorial/Show Pointing"));

    // Now the kick goes, and the hints go with it.
    h.Press({540, 860});
    h.Frame();
    h.Release();
    h.Frame();
    EXPECT_TRUE(MonoPlayerController::ballMoving);
    EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Move"));
    EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Pointing"));
    EXPECT_TRUE(HintsOpen(h)) << "the panel stays open";

    // The next aim plays the whole pause again.
    ASSERT_TRUE(h.RunUntil([] { return !MonoPlayerController::ballMoving; }, 600));
    RunToFirstAim(h);
    EXPECT_TRUE(LayerDefault::Default->Pause());
    const double again = Time().time;
    ASSERT_TRUE(h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400));
    EXPECT_NEAR(Time().time - again, 3.0, 2.5 * GameHarness::kFrame);
}

TEST(Tutorial, PressesOnTheHintsHideThemOnceASecondLater) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(3);
    h.Tap("UI/Main Menu/Start Button");
    h.Frames(70); // the menu has faded away
    ASSERT_TRUE(Shown(h, "UI/Tutorial/Show Move"));

    // Two presses half a second apart: one hide, a second after the first.
    h.Tap("UI/Tutorial/Touch Area");
    ASSERT_TRUE(MonoPanelTutorial::Default->clicked) << "the touch area reached the panel";
    h.Frames(28);
    h.Tap("UI/Tutorial/Touch Area");
    ASSERT_TRUE(h.RunUntil([&] { return !Shown(h, "UI/Tutorial/Show Move"); }, 40));
    MonoPanelTutorial::Default->ShowMove();
    h.Frames(45); // past the moment a second hide would have come
    EXPECT_TRUE(Shown(h, "UI/Tutorial/Show Move"));
}

TEST(Tutorial, LaterLevelsCarryNoTutorial) {
    GameHarness h({}, 1);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(3);
    h.Tap("UI/Main Menu/Start Button");
    h.Frame();
    EXPECT_FALSE(HintsOpen(h));
    RunToFirstAim(h);
    EXPECT_FALSE(LayerDefault::Default->Pause());
    EXPECT_TRUE(MonoPlayerController::Current()->trajectoryMarkerController->PredictionEnabled());
}
