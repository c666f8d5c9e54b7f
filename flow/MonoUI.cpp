/*
 * Runs the interface panels from a table of states. OnConstruct fills statesMap with each state's
 * enter and leave actions, and SetCurState passes requests to TransitionState, which fades the old
 * state's panels before it opens the new one's. Until the table is filled, requests are ignored
 * because no target is found.
 */
#include "flow/MonoUI.h"

#include <string>

#include "platform/core/Application.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

void MonoUI::Describe(Fields<MonoUI>& f) {
    f.Add("panelJoystick", &MonoUI::panelJoystick)
        .Add("panelProgress", &MonoUI::panelProgress)
        .Add("panelLevelFailed", &MonoUI::panelLevelFailed)
        .Add("panelLevelWin", &MonoUI::panelLevelWin)
        .Add("panelTutorial", &MonoUI::panelTutorial)
        .Add("panelMainMenu", &MonoUI::panelMainMenu);
}

const char* MonoUI::StateName(State s) {
    switch (s) {
    case State::None: return "None";
    case State::MainMenu: return "MainMenu";
    case State::Play: return "Play";
    case State::Failed: return "Failed";
    case State::Win: return "Win";
    }
    return "?";
}

void MonoUI::OnConstruct() {
    // AddState throws on a duplicate id, so old entries have to go before the table is filled.
    statesMap.clear();
    Default = this;
    // None shows no panels, but curState starts there: without this entry the first transition
    // would throw std::logic_error.
    Functions::AddState(statesMap, static_cast<int>(State::None), [] {}, [](int) {});
    SetupStateMainMenu();
    SetupStatePlay();
    SetupStateFailed();
    SetupStateWin();
}

void MonoUI::SetupStateMainMenu() {
    Functions::AddState(
        statesMap, static_cast<int>(State::MainMenu),
        [this] {
            Open(panelMainMenu);
            FadeOut(panelTutorial);
        },
        [this](int) { FadeOut(panelMainMenu); });
}

// Entering Play leaves panelTutorial as it is, while the other three screens fade it out.
void MonoUI::SetupStatePlay() {
    Functions::AddState(
        statesMap, static_cast<int>(State::Play),
        [this] {
            Open(panelProgress);
            Open(panelJoystick);
        },
        [this](int) {
            FadeOut(panelProgress);
            FadeOut(panelJoystick);
        });
}

void MonoUI::SetupStateFailed() {
    Functions::AddState(
        statesMap, static_cast<int>(State::Failed),
        [this] {
            Open(panelLevelFailed);
            FadeOut(panelTutorial);
        },
        [this](int) { FadeOut(panelLevelFailed); });
}

void MonoUI::SetupStateWin() {
    Functions::AddState(
        statesMap, static_cast<int>(State::Win),
        [this] {
            Open(panelLevelWin);
            FadeOut(panelTutorial);
        },
        [this](int) { FadeOut(panelLevelWin); });
}

void MonoUI::SetCurState(State to) {
    // TransitionState works on this copy, so curState still names the state being left while both
    // actions run.
    int cur = static_cast<int>(curState);
    if (!TransitionState(statesMap, cur, static_cast<int>(to))) return;
    curState = static_cast<State>(cur);
    ProcessorDebug::Log(this, std::string("State changed to [") + StateName(curState) + "]");
}

void MonoUI::SetFailed(FailReason reason) {
    if (curState == State::Failed) return;
    // Stored before the transition, so whatever runs while the panel opens can already read the
    // new reason.
    failReason = reason;
    SetCurState(State::Failed);
}

void MonoUI::ExitGame() { Application::Quit(); }

void MonoUI::SetHighlightUIElement(SceneObject& element, bool on) {
    if (on) {
        Canvas& canvas = element.AddComponent<Canvas>();
        canvas.overrideSorting = true;
        canvas.sortingOrder = 1;
    } else if (Canvas* canvas = element.GetComponent<Canvas>()) {
        // The added canvas carries the sorting override, so removing it undoes the highlight.
        element.GetScene().DestroyImmediate(*canvas);
    }
}

} // namespace Dravik::Source
