/*
 * Moves a panel between the states None, Opened and Closed. Requests to open and close meet in
 * PanelFade, which drops those that would not change the state and passes the rest to Show or
 * Hide. Both update the shared list of shown panels, set the state, raise their event, queue a
 * deactivation check and start the animation. A blocked show changes none of this; a routine
 * repeats the request once the blockers are gone. A first change from None plays no sound.
 */
#include "ui/MonoPanel.h"

#include <algorithm>

#include "flow/DataGameMain.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

std::vector<MonoPanel*>& MonoPanel::curShowedPanels() {
    static std::vector<MonoPanel*> shown;
    return shown;
}

void MonoPanel::Describe(Fields<MonoPanel>& f) {
    f.Needs<ProcessorDeferredOperation>();
    f.Add("animator", &MonoPanel::animator)
        .Add("fading", &MonoPanel::fading)
        .Add("hideOnStart", &MonoPanel::hideOnStart)
        .Add("closeOnShadowClick", &MonoPanel::closeOnShadowClick)
        .Add("playShowHideAudio", &MonoPanel::playShowHideAudio)
        .Add("saveInitialPosition", &MonoPanel::saveInitialPosition)
        .Add("customAudioOnShow", &MonoPanel::customAudioOnShow)
        .Add("audioOnShow", &MonoPanel::audioOnShow)
        .Add("customAudioOnHide", &MonoPanel::customAudioOnHide)
        .Add("audioOnHide", &MonoPanel::audioOnHide)
        .Add("showAudioDelay", &MonoPanel::showAudioDelay);
}

void MonoPanel::OpenPanel() {
    // A closed panel's object may have been switched off, and PanelFade alone does not switch it
    // on.
    Object().SetActive(true);
    PanelFade(FadeMode::In);
}

void MonoPanel::PanelFade(FadeMode fadeMode) {
    const State from = curState;
    if (fadeMode == FadeMode::In) {
        if (from == State::Opened) return;
        Show(from);
    } else {
        if (from == State::Closed) return;
        Hide(from);
    }
}

void MonoPanel::Show(State from) {
    if (!blockersToShow.empty()) {
        StartRoutine(WaitForBlockers());
        return;
    }
    // Gives this show its own number for the delayed sound to keep. If show 1 is closed and
    // reopened as show 2 before its sound is due, 1 no longer matches 2 and only the second sound
    // plays.
    ++showCount;
    if (from != State::None && playShowHideAudio) {
        if (showAudioDelay > 0.0f) StartRoutine(PlayShowAudioLater(showCount));
        else PlayShowAudio();
    }
    curShowedPanels().push_back(this);
    GetTransform().SetAsLastSibling();
    curState = State::Opened;
    OnPanelShow.Raise();
    ScheduleDeactivationCheck();
    animator->Play(AnimKeyPanelFadeIn);
}

void MonoPanel::Hide(State from) {
    if (from != State::None && playShowHideAudio) {
        if (customAudioOnHide) audioOnHide.Play(PoolLevel::Global);
        else if (DataGameMain::Default) DataGameMain::Default->audioOnPanelHide.Play(PoolLevel::GameLevel);
    }
    auto& shown = curShowedPanels();
    // Leaves the list unchanged when the panel is not in it, as on a first hide from None.
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
    curState = State::Closed;
    OnPanelHide.Raise();
    ScheduleDeactivationCheck();
    animator->Play(AnimKeyPanelFadeOut);
    // A panel that was never on screen has nothing to fade: it starts where the fade
    // ends. (Entering the menu at launch hides panels that have not started yet, and
    // their scene look is fully opaque.)
    if (from == State::None) animator->Finish();
}

void MonoPanel::ScheduleDeactivationCheck() {
    // The Ref, unlike a captured this, lets the callback skip a panel destroyed in the meantime.
    Ref<MonoPanel> self(this);
    ProcessorDeferredOperation::Default->Add(
        [self] {
            if (self) self->DeactivationCheck();
        },
        true, false, 1.0f);
}

void MonoPanel::DeactivationCheck() {
    if (curState == State::Closed) Object().SetActive(false);
}

void MonoPanel::PlayShowAudio() {
    if (customAudioOnShow) audioOnShow.Play(PoolLevel::Global);
    else if (DataGameMain::Default) DataGameMain::Default->audioOnPanelShow.Play(PoolLevel::GameLevel);
}

// A panel hidden (or shown anew) before its sound was due stays silent for that show.
Routine MonoPanel::PlayShowAudioLater(int show) {
    co_await WaitSeconds{showAudioDelay};
    if (show == showCount && curState == State::Opened) PlayShowAudio();
}

Routine MonoPanel::WaitForBlockers() {
    for (;;) {
        if (blockersToShow.empty()) {
            // Goes through PanelFade so the state is read afresh: with two routines waiting, the
            // first opens the panel and the second finds it Opened and does nothing.
            PanelFade(FadeMode::In);
            co_return;
        }
        co_await NextFrame{};
    }
}

// Blockers are told apart by address alone. Adding one twice keeps a single entry, so one removal
// clears it, and removing an unknown one does nothing.
void MonoPanel::SetBlock(const void* blocker, bool arg) {
    auto it = std::find(blockersToShow.begin(), blockersToShow.end(), blocker);
    if (arg && it == blockersToShow.end()) blockersToShow.push_back(blocker);
    if (!arg && it != blockersToShow.end()) blockersToShow.erase(it);
}

MonoPanel* MonoPanel::UpperShaded() {
    auto& shown = curShowedPanels();
    // Searches from the end, so the most recently shown panel with fading set wins; null when
    // there is none.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->fading) return *it;
    return nullptr;
}

void MonoPanel::OnCreate() {
    if (auto* rect = Object().GetComponent<RectTransform>(); rect && !saveInitialPosition)
        rect->SetAnchoredPosition({0, 0});
    // A panel already opened or hidden before its creation step keeps that state, whatever
    // hideOnStart says.
    if (curState != State::None) return;
    if (!hideOnStart) {
        OpenPanel();
        return;
    }
    PanelFade(FadeMode::Out);
    // Switched off at once, without waiting for the delayed check; Hide has already finished the
    // animation of a panel coming from None.
    Object().SetActive(false);
}

void MonoPanel::OnDestroy() {
    auto& shown = curShowedPanels();
    // The list holds raw pointers, so a destroyed panel left in it would dangle and UpperShaded
    // would read it.
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
}

void MonoPanel::PanelList::OpenPanels() {
    for (auto& p : list)
        if (p) p->OpenPanel();
}

void MonoPanel::PanelList::ClosePanels() {
    for (auto& p : list)
        if (p) p->PanelFade(FadeMode::Out);
}

} // namespace Dravik::Source
