// The four small screen components: the start menu's start button starts the run, the
// win screen's continue and the failed screen's restart call the level manager's
// Restart(), and the loading screen shows its panel while a scene loads and closes it
// closeDelay seconds after loading completes. Showing the menu, win and failed panels is
// the UI state controller's business, not theirs.
#pragma once

#include "platform/ui/Widgets.h"
#include "ui/MonoPanel.h"

namespace Dravik::Source {

class MonoPanelStartMenu : public Component {
    DRAVIK_COMPONENT(MonoPanelStartMenu)
public:
    Ref<MonoPanel> panel;
    Ref<Button> buttonStart;
    void OnCreate() override;
    void OnDestroy() override;
    void HandleButtonStartClick();
    static void Describe(Fields<MonoPanelStartMenu>& f) {
        f.Add("panel", &MonoPanelStartMenu::panel).Add("buttonStart", &MonoPanelStartMenu::buttonStart);
    }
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

class MonoPanelFailed : public Component {
    DRAVIK_COMPONENT(MonoPanelFailed)
public:
    Ref<MonoPanel> panel;
    Ref<Button> buttonRestart;
    void OnCreate() override;
    void OnDestroy() override;
    void HandleButtonRestartClick();
    static void Describe(Fields<MonoPanelFailed>& f) {
        f.Add("panel", &MonoPanelFailed::panel).Add("buttonRestart", &MonoPanelFailed::buttonRestart);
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
