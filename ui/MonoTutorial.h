// The tutorial of a level that carries it. MonoTutorial watches the run: when the run
// starts it opens the hints panel with the move hint; when aiming starts it pauses the
// run for 3.0 s of engine time while the passing zone and then the pass target blink,
// then resumes with the preview on and the pointing hint; the kick hides every hint.
// MonoPanelTutorial is the hints panel (one per game scene, reached through Default).
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Widgets.h"
#include "ui/BlinkGhost.h"
#include "ui/MonoPanel.h"

namespace Dravik::Source {

class MonoTutorial : public Component {
    DRAVIK_COMPONENT(MonoTutorial)
public:
    static constexpr float kBlinkStep = 0.1f; // seconds between two flips of a blinking object
    static constexpr int kBlinkFlips = 10;    // an even count: each object ends as it began
    static constexpr float kBlinkRest = 0.5f; // seconds after each object's blinking

    bool playingPrev = false;

    void HandlePlayingChanged(bool playing);
    void HandleTransitionStart();
    void HandleMoveStart();
    Routine TutorialForSmartPeoples();

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

    static void Describe(Fields<MonoTutorial>& f) {
        f.Add("playingPrev", &MonoTutorial::playingPrev);
    }

private:
    void FlipTarget();
    void EndBlink();

    bool holdsPause_ = false; // the routine paused the run and has not resumed it yet
    BlinkGhost targetPlace_;  // stands in for the pass target while it is switched off
};

class MonoPanelTutorial : public Component {
    DRAVIK_COMPONENT(MonoPanelTutorial)
public:
    static inline MonoPanelTutorial* Default = nullptr;
    static inline const std::string MessageButtonDown = "HandleButtonDown";

    Ref<MonoPanel> panel;
    Ref<EventTrigger> button; // the touch area; its pointer-down entry sends MessageButtonDown here
    Ref<SceneObject> viewShowMove;
    Ref<SceneObject> viewShowPointing;
    // The two ways to kick shown with the pointing hint, one at a time: "release" while a
    // finger is down, "tap" while none is (a lift during the tutorial's pause is not
    // seen, so a player who lifted then needs to be told that a tap kicks).
    Ref<SceneObject> viewHintRelease;
    Ref<SceneObject> viewHintTap;
    bool clicked = false; // pressed since the last hint was shown

    void ShowMove();
    void ShowPointing();
    void HideAll();
    // The first press since a hint was shown hides the hints one real second later.
    void HandleButtonDown();

    void OnConstruct() override { Default = this; }
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    bool OnMessage(std::string_view message) override;
    void OnFrame() override;

    static void Describe(Fields<MonoPanelTutorial>& f) {
        f.Add("panel", &MonoPanelTutorial::panel)
            .Add("button", &MonoPanelTutorial::button)
            .Add("viewShowMove", &MonoPanelTutorial::viewShowMove)
            .Add("viewShowPointing", &MonoPanelTutorial::viewShowPointing)
            .Add("viewHintRelease", &MonoPanelTutorial::viewHintRelease)
            .Add("viewHintTap", &MonoPanelTutorial::viewHintTap);
    }

private:
    void ShowKickHintForFinger();
    // The press on the menu that starts the run goes on to steer, and the touch area
    // never sees it. Held past the frame after the move hint showed, it counts as the
    // player's first press on the hints; a tap on Start (lifted at once) does not.
    enum class StartPress { None, ShownThisFrame, Watching };
    StartPress startPress_ = StartPress::None;
    void WatchStartPress();
};

} // namespace Dravik::Source
