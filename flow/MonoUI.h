// The UI state controller: decides which screens are visible. Its state machine has the
// phases of play (main menu, play, failed, win); entering and leaving a state opens and
// fades out the panels that belong to it. Others request states through SetCurState;
// it never touches the level manager's run flags.
#pragma once

#include <map>

#include "flow/StateDefault.h"
#include "platform/scene/Component.h"
#include "ui/MonoPanel.h"

namespace Dravik::Source {

class MonoUI : public Component {
    DRAVIK_COMPONENT(MonoUI)
public:
    enum class State { None = 0, MainMenu = 1, Play = 2, Failed = 3, Win = 4 };
    // Why the last run failed, for the failed screen's text.
    enum class FailReason { None = 0, OutOfBounds = 1, Intercepted = 2 };

    static inline MonoUI* Default = nullptr;

    Ref<MonoPanel> panelJoystick;
    Ref<MonoPanel> panelProgress;
    Ref<MonoPanel> panelLevelFailed;
    Ref<MonoPanel> panelLevelWin;
    Ref<MonoPanel> panelTutorial;
    Ref<MonoPanel> panelMainMenu;
    State curState = State::None;
    FailReason failReason = FailReason::None;
    std::map<int, StateDefault> statesMap;

    State CurState() const { return curState; }
    // Requests a transition; the current state, an unknown state or a refusal is ignored.
    void SetCurState(State to);
    // Requests Failed and remembers why. Only the failure that ends the run counts: a
    // second contact while the failed screen is up (the bounce meets an opponent) does
    // not change its text.
    void SetFailed(FailReason reason);
    FailReason CurFailReason() const { return failReason; }
    void ExitGame();
    // Draws `element` above the rest of the interface (on) or back in its place (off).
    static void SetHighlightUIElement(SceneObject& element, bool on);

    void OnConstruct() override;
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    static void Describe(Fields<MonoUI>& f);
    static const char* StateName(State s);

private:
    void SetupStateMainMenu();
    void SetupStatePlay();
    void SetupStateFailed();
    void SetupStateWin();
    static void FadeOut(Ref<MonoPanel>& p) {
        if (p) p->PanelFade(MonoPanel::FadeMode::Out);
    }
    static void Open(Ref<MonoPanel>& p) {
        if (p) p->OpenPanel();
    }
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::MonoUI::State, {"None", Dravik::Source::MonoUI::State::None},
            {"MainMenu", Dravik::Source::MonoUI::State::MainMenu}, {"Play", Dravik::Source::MonoUI::State::Play},
            {"Failed", Dravik::Source::MonoUI::State::Failed}, {"Win", Dravik::Source::MonoUI::State::Win})
