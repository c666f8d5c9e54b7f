/*
 * Turns presses, clicks, panel-show events and loading progress into calls on the level, the UI
 * state and the panels. The menu, win and failed handlers reach the run through the LayerDefault
 * and MonoUI singletons, and the four components do not call one another. Handlers are attached in
 * OnCreate, or in OnConstruct for the failed panel's show event, and detached in OnDestroy. The
 * loading screen is driven from outside through HandleSceneLoading, with loadingScreenOpened
 * carrying its state from one report to the next.
 */
#include "ui/Screens.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"
#include "services/LocalizationManager.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

using Localization::LocalizationManager;

namespace {
// The press-down entry of the trigger on `object`, which gets one if it has none.
Event& PressDownOf(SceneObject& object) {
    EventTrigger* trigger = object.GetComponent<EventTrigger>();
    if (!trigger) trigger = &object.AddComponent<EventTrigger>();
    return trigger->On(EventTriggerType::PointerDown);
}
} // namespace

void MonoPanelStartMenu::OnCreate() {
    // One handler serves both the area and the start button. If a single press reaches both, the
    // second call finds the run already playing and returns.
    const Delegate press = Delegate::Bind<&MonoPanelStartMenu::HandleMenuPress>(this);
    if (pressArea) pressArea->On(EventTriggerType::PointerDown).Subscribe(press);
    if (buttonStart) PressDownOf(buttonStart->Object()).Subscribe(press);
    LocalizationManager::LocalizationChanged.Subscribe(
        Delegate::Bind<&MonoPanelStartMenu::HandleLocalizationChanged>(this));
}

void MonoPanelStartMenu::OnDestroy() {
    const Delegate press = Delegate::Bind<&MonoPanelStartMenu::HandleMenuPress>(this);
    if (pressArea) pressArea->On(EventTriggerType::PointerDown).Unsubscribe(press);
    // Looks the trigger up directly instead of through PressDownOf, which would add a new one
    // during teardown.
    if (buttonStart)
        if (EventTrigger* trigger = buttonStart->Object().GetComponent<EventTrigger>())
            trigger->On(EventTriggerType::PointerDown).Unsubscribe(press);
    // LocalizationChanged is static and outlives this component, so a binding left behind would
    // point at a destroyed object.
    LocalizationManager::LocalizationChanged.Unsubscribe(
        Delegate::Bind<&MonoPanelStartMenu::HandleLocalizationChanged>(this));
}

void MonoPanelStartMenu::HandleButtonStartClick() {
    // Uses both singletons unchecked; HandleMenuPress tests them first, and any other caller must
    // make sure they exist.
    LayerDefault::Default->SetPlaying(true);
    MonoUI::Default->SetCurState(MonoUI::State::Play);
}

void MonoPanelStartMenu::HandleMenuPress() {
    LayerDefault* level = LayerDefault::Default;
    if (!level || !MonoUI::Default || level->Playing()) return;
    if (MonoUI::Default->CurState() != MonoUI::State::MainMenu) return;
    if (OnOtherButton(Input::Position())) return;
    HandleButtonStartClick();
}

// The press area may lie over the menu's other buttons or under them, depending on
// where they were put: either way a press on one of them is not a start.
bool MonoPanelStartMenu::OnOtherButton(Vec2 screen) const {
    std::vector<Button*> buttons;
    Object().GetComponentsInChildren(buttons, false);
    for (Button* b : buttons) {
        // The start button is skipped because a press on it is a start; disabled or inactive
        // buttons do not block one either.
        if (b == buttonStart.Get() || !b->IsActiveAndEnabled()) continue;
        const RectTransform* rect = b->Object().GetComponent<RectTransform>();
        if (rect && rect->ContainsScreenPoint(screen)) return true;
    }
    return false;
}

// Written when the level to play or the language changes, not every frame.
void MonoPanelStartMenu::OnFrame() {
    const LayerDefault* level = LayerDefault::Default;
    if (!textLevel || !level || levelTextFailed_) return;
    // The index counts from 0 and the label from 1: index 4 shows as level 5. A language change
    // resets shownLevel_ to -1, which no longer matches, so the text and font are written again.
    const int number = level->curLevelIndex + 1;
    if (number == shownLevel_) return;
    try {
        textLevel->SetText(LocalizationManager::Localize(KeyLevel, number));
        textLevel->SetFont(LocalizationManager::CurFont());
        // Recorded only after both writes succeed, since Localize may throw.
        shownLevel_ = number;
    } catch (const std::exception& e) {
        // A table without the key: the menu keeps its text and says so once.
        levelTextFailed_ = true;
        Log::Error("start menu level label (key \"" + KeyLevel + "\"): " + e.what());
    }
}

void MonoPanelWin::OnCreate() {
    if (buttonCountinue)
        buttonCountinue->onClick.Subscribe(Delegate::Bind<&MonoPanelWin::HandleButtonCountinueClick>(this));
}
void MonoPanelWin::OnDestroy() {
    if (buttonCountinue) buttonCountinue->onClick.UnsubscribeAll(this);
}
void MonoPanelWin::HandleButtonCountinueClick() { LayerDefault::Default->Restart(); }

// The panel starts hidden and switched off, so this component's creation waits for its
// first show: the show's texts must be picked from construction on.
void MonoPanelFailed::OnConstruct() {
    if (panel) panel->OnPanelShow.Subscribe(Delegate::Bind<&MonoPanelFailed::HandlePanelShow>(this));
}
void MonoPanelFailed::OnCreate() {
    if (buttonRestart) buttonRestart->onClick.Subscribe(Delegate::Bind<&MonoPanelFailed::HandleButtonRestartClick>(this));
}
void MonoPanelFailed::OnDestroy() {
    if (buttonRestart) buttonRestart->onClick.UnsubscribeAll(this);
    if (panel) panel->OnPanelShow.Unsubscribe(Delegate::Bind<&MonoPanelFailed::HandlePanelShow>(this));
}
void MonoPanelFailed::HandleButtonRestartClick() { LayerDefault::Default->Restart(); }

// None, and any reason without a case of its own, falls through to the general texts.
MonoPanelFailed::Keys MonoPanelFailed::KeysFor(MonoUI::FailReason reason) {
    switch (reason) {
    case MonoUI::FailReason::OutOfBounds: return {"failed_out_of_bounds", "failed_out_of_bounds_hint"};
    case MonoUI::FailReason::Intercepted: return {"failed_intercepted", "failed_intercepted_hint"};
    case MonoUI::FailReason::None: break;
    }
    return {"failed", "failed_hint"};
}

void MonoPanelFailed::HandlePanelShow() {
    const Keys keys = KeysFor(MonoUI::Default ? MonoUI::Default->CurFailReason() : MonoUI::FailReason::None);
    // Each label has its own try, so a missing title key does not keep the hint from being set.
    for (auto [label, key] : {std::pair{textReason.Get(), keys.title}, std::pair{textHint.Get(), keys.hint}}) {
        if (!label) continue;
        label->LocalizationKey = key;
        try {
            label->Localize();
        } catch (const std::exception& e) {
            Log::Error("failed screen (key \"" + label->LocalizationKey + "\"): " + std::string(e.what()) +
                       "; the label keeps its text");
        }
    }
}

void MonoLoadingScreen::HandleSceneLoading(float progress) {
    // Reports of 0.2, 0.6 and 1.0 open the panel, change nothing, then start the delayed close.
    // The flag keeps the second report from opening it again.
    if (progress < 1.0f && !loadingScreenOpened) {
        panel->OpenPanel();
        loadingScreenOpened = true;
    } else if (progress == 1.0f) {
        StartRoutine(CloseWithDelay(closeDelay));
    }
    const float percent = progress * 100.0f; // single precision, as the log promises
    // Rounds up to a whole percent, so 0.334 is logged as 34%.
    ProcessorDebug::Log(this, "Scene Loading Progress: " + std::to_string(static_cast<int>(std::ceil(percent))) + "%");
}

Routine MonoLoadingScreen::CloseWithDelay(float delay) {
    co_await WaitSeconds{delay};
    panel->PanelFade(MonoPanel::FadeMode::Out);
    // Cleared so that the next scene load can open the panel again.
    loadingScreenOpened = false;
}

} // namespace Dravik::Source
