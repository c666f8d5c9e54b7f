// The tutorial of the first level, played in the real game: the move hint when the run
// starts; at the first aim a 3.0 s pause in which the passing zone and then the
// receiver blink; then the pointing hint and the preview; the kick hides the hints.
// Later levels carry no tutorial.
#include <gtest/gtest.h>

#include "app/autopilot/Autopilot.h"
#include "field/MonoGatesController.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "tests/harness/DrawnCheck.h"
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

// The hint elements the interface would put on screen this frame: drawn and not faded out.
std::vector<std::string> HintsOnScreen(GameHarness& h) {
    std::vector<std::string> seen;
    SceneObject* hints = h.scene().FindByPath("UI/Tutorial");
    for (Graphic* g : h.scene().FindExtension<UiSystem>()->DrawList()) {
        bool inHints = false;
        for (Transform* t = &g->GetTransform(); t && !inHints; t = t->Parent()) inHints = &t->Object() == hints;
        if (inHints && g->Groups().Alpha(g->Object()) * g->color.a > 0.01f) seen.push_back(g->Object().Name());
    }
    return seen;
}

} // namespace

TEST(Tutorial, NoHintShowsOverTheMenuAtLaunch) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    for (int frame = 1; frame <= 90; ++frame) {
        h.Frame();
        const auto seen = HintsOnScreen(h);
        ASSERT_TRUE(seen.empty()) << "frame " << frame << ": " << seen.front() << " is on screen";
    }
    // Still the same hints once the run starts: the move hint, and only that one.
    h.Tap("UI/Main Menu/Start Button");
    h.Frames(20);
    const auto seen = HintsOnScreen(h);
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(Shown(h, "UI/Tutorial/Show Move"));
    EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Pointing"));
}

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

namespace {

// The first level from the start tap, the finger held and dragged up towards the first
// team-mate; frames are counted from the drag.
struct FirstAimRun {
    GameHarness h;
    int frame = 0;
    bool Start() {
        if (!h.Start()) return false;
        h.Frames(3);
        h.Tap("UI/Main Menu/Start Button");
        h.Press({540, 700});
        h.Frame();
        h.MoveTo({540, 860});
        return true;
    }
    void Frame() {
        h.Frame();
        ++frame;
    }
};

// The frame in which aiming (and the pause) starts and the last frame of the pause (the
// one in which the pause ends), as played with the finger held throughout.
struct PauseFrames {
    int trigger = -1, last = -1;
};

PauseFrames MeasurePause() {
    FirstAimRun run;
    PauseFrames p;
    if (!run.Start()) return p;
    while (run.frame < 900 && p.last < 0) {
        run.Frame();
        if (p.trigger < 0 && MonoPlayerController::pointingBall) p.trigger = run.frame;
        if (p.trigger >= 0 && !LayerDefault::Default->Pause()) p.last = run.frame;
    }
    return p;
}

} // namespace

// A lift while the tutorial pauses the run is not seen: the player is still aiming when the
// pause ends, with no finger down. The hint then asks for a tap, and a tap kicks.
TEST(Tutorial, ALiftDuringThePauseLeavesATapToPass) {
    const PauseFrames pause = MeasurePause();
    ASSERT_GT(pause.trigger, 0) << "never aimed";
    ASSERT_GT(pause.last, pause.trigger) << "the pause never ended";
    EXPECT_NEAR((pause.last - pause.trigger) * GameHarness::kFrame, 3.0, 2.5 * GameHarness::kFrame);

    enum class Outcome {
        StopsShort,   // up before the contact: the carrier stops, nothing is aimed
        TapToPass,    // the lift is lost in the pause: aiming goes on, a tap kicks
        ReleaseKicks, // the lift is seen: it kicks
    };
    struct Case {
        const char* when;
        int liftFrame; // the first frame with the finger up
        Outcome outcome;
    };
    const Case cases[] = {
        {"in the frame the contact would start aiming", pause.trigger, Outcome::StopsShort},
        {"in the first paused frame after the contact", pause.trigger + 1, Outcome::TapToPass},
        {"in the middle of the pause", pause.trigger + 90, Outcome::TapToPass},
        {"in the pause's last frame", pause.last, Outcome::TapToPass},
        {"in the first frame after the pause", pause.last + 1, Outcome::ReleaseKicks},
    };
    const std::string tapHint = "UI/Tutorial/Show Pointing/Hint Tap";
    const std::string releaseHint = "UI/Tutorial/Show Pointing/Hint Release";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        FirstAimRun run;
        ASSERT_TRUE(run.Start()) << run.h.error();
        GameHarness& h = run.h;
        while (run.frame < pause.last) {
            if (run.frame + 1 == c.liftFrame) h.Release();
            run.Frame();
        }
        ASSERT_FALSE(LayerDefault::Default->Pause());
        ASSERT_FALSE(MonoPlayerController::ballMoving) << "nothing kicks during the pause";
        switch (c.outcome) {
        case Outcome::StopsShort:
            EXPECT_FALSE(MonoPlayerController::pointingBall);
            // Not stuck: a new press runs on into the team-mate, and the tutorial starts there.
            h.Press({540, 700});
            h.Frame();
            h.MoveTo({540, 860});
            EXPECT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 120));
            EXPECT_TRUE(LayerDefault::Default->Pause());
            break;
        case Outcome::ReleaseKicks:
            ASSERT_TRUE(MonoPlayerController::pointingBall);
            EXPECT_TRUE(Shown(h, releaseHint));
            EXPECT_FALSE(Shown(h, tapHint));
            h.Release();
            run.Frame();
            EXPECT_TRUE(MonoPlayerController::ballMoving) << "the lift after the pause kicks";
            break;
        case Outcome::TapToPass:
            ASSERT_TRUE(MonoPlayerController::pointingBall);
            EXPECT_FALSE(h.FingerDown());
            EXPECT_TRUE(Shown(h, tapHint));
            EXPECT_FALSE(Shown(h, releaseHint));
            // Waiting kicks nothing and the hint stays.
            h.Frames(60);
            EXPECT_TRUE(MonoPlayerController::pointingBall);
            EXPECT_FALSE(MonoPlayerController::ballMoving);
            EXPECT_TRUE(Shown(h, tapHint));
            // The tap: while the finger is down the hint is the release, then the lift kicks.
            h.Press({540, 860});
            h.Frame();
            EXPECT_TRUE(Shown(h, releaseHint));
            EXPECT_FALSE(Shown(h, tapHint));
            h.Release();
            h.Frame();
            EXPECT_TRUE(MonoPlayerController::ballMoving) << "the tap kicks";
            EXPECT_FALSE(Shown(h, "UI/Tutorial/Show Pointing")) << "the kick hides the hints";
            break;
        }
    }
}

namespace {

// The object the tutorial blinks after the passing zone: the gates, or the receiver.
SceneObject* BlinkedTarget() {
    const auto& info = MonoPlayerController::ballTransitionInfo;
    if (!info) return nullptr;
    if (MonoPlayerController::targetIsGates) {
        Transform* gates = info->to ? info->to->GetTransform().Parent() : nullptr;
        return gates ? &gates->Object() : nullptr;
    }
    return info->assignNewController ? &info->assignNewController->Object() : nullptr;
}

// Active objects the tutorial put in to stand in for a switched-off target.
int PlacesShown(Transform& t) {
    if (!t.Object().ActiveSelf()) return 0;
    int n = t.Object().Name().ends_with(" (place)") ? 1 : 0;
    for (Transform* child : t.Children()) n += PlacesShown(*child);
    return n;
}

int PlacesShown(Scene& scene) {
    int n = 0;
    for (Transform* root : scene.RootTransforms()) n += PlacesShown(*root);
    return n;
}

} // namespace

// While the tutorial has the pass target switched off, its place stays on screen: every
// mesh it showed is drawn where it stood (as a pale copy), for a team-mate and for the
// gates alike; once the target is back, the stand-in is gone.
TEST(Tutorial, ABlinkingTargetLeavesItsPlaceOnScreen) {
    GameHarness h({}, 0);
    ASSERT_TRUE(h.Start()) << h.error();
    App::Autopilot pilot;
    DrawList list;
    int offFrames[2] = {0, 0}; // with a team-mate, with the gates as the target
    for (int frame = 1; frame <= 4000; ++frame) {
        h.game().RunFrame(GameHarness::kFrame, pilot.Next(h.scene()));
        if (LayerDefault::Default->PlayerWon() || MonoUI::Default->CurState() == MonoUI::State::Failed) break;
        SceneObject* target = LayerDefault::Default->Pause() ? BlinkedTarget() : nullptr;
        if (!target || target->ActiveSelf()) {
            ASSERT_EQ(PlacesShown(h.scene()), 0) << "frame " << frame << ": a stand-in beside the real thing";
            continue;
        }
        list.Build(h.scene());
        const auto missing = Dravik::Testing::DrawnMeshes(list).MissingAsIfOn(target->GetTransform());
        ASSERT_TRUE(missing.empty()) << "frame " << frame << ": nothing drawn for " << missing.front();
        ++offFrames[MonoPlayerController::targetIsGates ? 1 : 0];
    }
    EXPECT_TRUE(LayerDefault::Default->PlayerWon()) << "the autopilot wins the first level";
    EXPECT_GE(offFrames[0], 5 * 6 - 1) << "the receiver blinked off five times";
    EXPECT_GE(offFrames[1], 5 * 6 - 1) << "the gates blinked off five times";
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

TEST(Tutorial, TheMenuPressThatGoesOnToSteerHidesTheMoveHintASecondLater) {
    // The press that starts the run on the menu never reaches the hints' touch area:
    // held on to steer, it is the player's first press on them; a tap is not.
    struct Case {
        const char* name;
        bool held;
    };
    for (const Case c : {Case{"tap on Start", false}, Case{"press held to steer", true}}) {
        GameHarness h;
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(3);
        h.Press(h.ElementCenter("UI/Main Menu/Start Button"));
        h.Frame();
        if (!c.held) h.Release();
        h.Frames(20);
        ASSERT_TRUE(LayerDefault::Default->Playing()) << c.name;
        EXPECT_TRUE(Shown(h, "UI/Tutorial/Show Move")) << c.name << ": shown at first";
        h.Frames(60); // a second and a bit
        EXPECT_EQ(Shown(h, "UI/Tutorial/Show Move"), !c.held) << c.name;
    }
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

// Aiming at the gates, the gates as a whole blink instead of a team-mate.
TEST(Tutorial, AnAimAtTheGatesBlinksTheGates) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(3);
    h.Tap("UI/Main Menu/Start Button");
    h.Frame();
    RunToFirstAim(h);
    ASSERT_TRUE(LayerDefault::Default->Pause());
    BallTransitionInfo& info = *MonoPlayerController::ballTransitionInfo;
    MonoPlayerController* teamMate = info.assignNewController.Get();
    MonoGatesController* gates = MonoGatesController::Current();
    ASSERT_TRUE(teamMate && gates && gates->targetPoint);
    // The same aim turned toward the gates while the zone blinks.
    MonoPlayerController::targetIsGates = true;
    info.assignNewController = nullptr;
    info.to = gates->targetPoint.Get();
    SceneObject* blinking = &gates->targetPoint->GetTransform().Parent()->Object();
    FlipCounter target(blinking);
    FlipCounter mate(&teamMate->Object());
    ASSERT_TRUE(h.RunUntil(
        [&] {
            target.Sample();
            mate.Sample();
            return !LayerDefault::Default->Pause();
        },
        400));
    EXPECT_EQ(target.flips, 10) << blinking->Path();
    EXPECT_EQ(mate.flips, 0);
    EXPECT_TRUE(blinking->ActiveSelf());
    MonoPlayerController::targetIsGates = false;
}
