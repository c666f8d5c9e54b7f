// The four small screen components: a press on the start menu starts the run, the win
// screen's continue and the failed screen's restart call the level manager's Restart(),
// and the loading screen shows its panel while a scene loads and closes it closeDelay
// seconds after loading completes. Showing the menu, win and failed panels is the UI
// state controller's business, not theirs.
#pragma once

#include <string>

#include "flow/MonoUI.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "services/LocalizedText.h"
#include "ui/MonoPanel.h"

namespace Dravik::Source {

// The start menu starts the run on the press itself, anywhere in `pressArea` (the menu
// below its title) or on the start button, and the same press goes on to steer: no
// lift between the menu and the first run. A press on any other button of the menu
// (a switch, a setting) is that button's alone. `textLevel` shows "Level N".
class MonoPanelStartMenu : public Component {
    DRAVIK_COMPONENT(MonoPanelStartMenu)
public:
    static inline const std::string KeyLevel = "level";

    Ref<MonoPanel> panel;
    Ref<Button> buttonStart;
    Ref<EventTrigger> pressArea;
    Ref<Text> textLevel;
    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;
    // The start button's writes: Playing true, then the UI state Play.
    void HandleButtonStartClick();
    // A press on the menu: starts the run unless it is not the menu's turn (the run is
    // on, the menu is fading out) or the press is on another of the menu's buttons.
    void HandleMenuPress();
    static void Describe(Fields<MonoPanelStartMenu>& f) {
        f.Add("panel", &MonoPanelStartMenu::panel)
            .Add("buttonStart", &MonoPanelStartMenu::buttonStart)
            .Add("pressArea", &MonoPanelStartMenu::pressArea)
            .Add("textLevel", &MonoPanelStartMenu::textLevel);
    }

private:
    bool OnOtherButton(Vec2 screen) const;
    void HandleLocalizationChanged() { shownLevel_ = -1; }
    int shownLevel_ = -1; // the level number on textLevel; -1 writes it again
    bool levelTextFailed_ = false;
};

class MonoPanelWin : public Component {
    DRAVIK_COMPONENT(MonoPanelWin)
public:
    Ref<MonoPanel> panel;
    Ref<Button> buttonCountinue;
    void OnCreate() override;
    void OnDestroy() override;
    void HandleButtonCountinueClick();
    static void Describe(Fields<MonoPanelWin>& f) {
        f.Add("panel", &MonoPanelWin::panel).Add("buttonCountinue", &MonoPanelWin::buttonCountinue);
    }
};

// The failed screen says what ended the run: the ball out of bounds, or intercepted.
class MonoPanelFailed : public Component {
    DRAVIK_COMPONENT(MonoPanelFailed)
public:
    Ref<MonoPanel> panel;
    Ref<Button> buttonRestart;
    Ref<Localization::LocalizedText> textReason; // the title
    Ref<Localization::LocalizedText> textHint;   // the line under it
    void OnConstruct() override;
    void OnCreate() override;
    void OnDestroy() override;
    void HandleButtonRestartClick();
    // Picks the texts for the reason of the failure as the panel comes up.
    void HandlePanelShow();
    struct Keys {
        const char* title;
        const char* hint;
    };
    static Keys KeysFor(MonoUI::FailReason reason);
    static void Describe(Fields<MonoPanelFailed>& f) {
        f.Add("panel", &MonoPanelFailed::panel)
            .Add("buttonRestart", &MonoPanelFailed::buttonRestart)
            .Add("textReason", &MonoPanelFailed::textReason)
            .Add("textHint", &MonoPanelFailed::textHint);
    }
};

class MonoLoadingScreen : public Component {
    DRAVIK_COMPONENT(MonoLoadingScreen)
public:
    static inline MonoLoadingScreen* Default = nullptr;
    Ref<MonoPanel> panel;
    float closeDelay = 0.5f; // seconds of engine time
    bool loadingScreenOpened = false;

    void OnConstruct() override { Default = this; }
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    // Progress of a scene load, 0 to 1, each time it changes; exactly 1 when done.
    void HandleSceneLoading(float progress);
    Routine CloseWithDelay(float delay);
    static void Describe(Fields<MonoLoadingScreen>& f) {
        f.Add("panel", &MonoLoadingScreen::panel)
            .Add("closeDelay", &MonoLoadingScreen::closeDelay)
            .Add("loadingScreenOpened", &MonoLoadingScreen::loadingScreenOpened);
    }
};

} // namespace Dravik::Source
