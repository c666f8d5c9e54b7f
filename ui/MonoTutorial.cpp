#include "ui/MonoTutorial.h"

#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Input.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

namespace {

void SetPrediction(bool enabled) {
    MonoPlayerController* current = MonoPlayerController::Current();
    if (current && current->trajectoryMarkerController)
        current->trajectoryMarkerController->SetPredictionEnabled(enabled);
}

void Flip(SceneObject* o) {
    if (o) o->SetActive(!o->ActiveSelf());
}

// The gates as a whole when they are the target, else the receiving character.
SceneObject* PassTarget() {
    const auto& info = MonoPlayerController::ballTransitionInfo;
    if (!info) return nullptr;
    if (MonoPlayerController::targetIsGates) {
        Transform* parent = info->to ? info->to->GetTransform().Parent() : nullptr;
        return parent ? &parent->Object() : nullptr;
    }
    return info->assignNewController ? &info->assignNewController->Object() : nullptr;
}

} // namespace

void MonoTutorial::OnEnable() {
    MonoPlayerController::OnTransitionStart().Subscribe(
        Delegate::Bind<&MonoTutorial::HandleTransitionStart>(this));
    MonoPlayerController::OnMoveStart().Subscribe(
        Delegate::Bind<&MonoTutorial::HandleMoveStart>(this));
}

void MonoTutorial::OnDisable() {
    // A tutorial that goes away mid-routine (its level destroyed) must not leave the
    // run paused for good.
    EndBlink();
    MonoPlayerController::OnTransitionStart().Unsubscribe(
        Delegate::Bind<&MonoTutorial::HandleTransitionStart>(this));
    MonoPlayerController::OnMoveStart().Unsubscribe(
        Delegate::Bind<&MonoTutorial::HandleMoveStart>(this));
}

void MonoTutorial::OnFrame() {
    LayerDefault* level = LayerDefault::Default;
    if (!level) return;
    if (level->Playing() != playingPrev) HandlePlayingChanged(level->Playing());
    playingPrev = level->Playing();
}

void MonoTutorial::HandlePlayingChanged(bool playing) {
    MonoPanelTutorial* hints = MonoPanelTutorial::Default;
    if (!hints || !hints->panel) return;
    if (playing && Object().ActiveInHierarchy()) {
        hints->panel->OpenPanel();
        hints->ShowMove();
    } else {
        hints->panel->PanelFade(MonoPanel::FadeMode::Out);
    }
}

void MonoTutorial::HandleTransitionStart() {
    StartRoutine(TutorialForSmartPeoples());
}

void MonoTutorial::HandleMoveStart() {
    StopAllRoutines();
    EndBlink();
    if (MonoPanelTutorial::Default) MonoPanelTutorial::Default->HideAll();
}

void MonoTutorial::FlipTarget() {
    // Looked up anew each time: the flip itself must not lose the target.
    SceneObject* target = PassTarget();
    if (!target) return;
    if (target->ActiveSelf()) {
        // Its place stays on screen while it is off, so the blink reads as a flash.
        targetPlace_.ShowFor(*target);
        target->SetActive(false);
    } else {
        target->SetActive(true);
        targetPlace_.Hide();
    }
}

// Whatever stopped the routine, the run goes on and no stand-in stays behind.
void MonoTutorial::EndBlink() {
    targetPlace_.Hide();
    if (holdsPause_ && LayerDefault::Default) LayerDefault::Default->SetPause(false);
    holdsPause_ = false;
}

Routine MonoTutorial::TutorialForSmartPeoples() {
    // Waits are engine seconds: neither the aiming slow motion nor the pause stretch them.
    SetPrediction(false);
    LayerDefault::Default->SetPause(true);
    holdsPause_ = true;
    for (int i = 0; i < kBlinkFlips; ++i) {
        MonoPlayerController* current = MonoPlayerController::Current();
        Flip(current ? current->passingZoneView.Get() : nullptr);
        co_await WaitSeconds{kBlinkStep};
    }
    co_await WaitSeconds{kBlinkRest};
    for (int i = 0; i < kBlinkFlips; ++i) {
        FlipTarget();
        co_await WaitSeconds{kBlinkStep};
    }
    targetPlace_.Hide(); // (an even count of flips: the target is back)
    co_await WaitSeconds{kBlinkRest};
    LayerDefault::Default->SetPause(false);
    holdsPause_ = false;
    SetPrediction(true);
    if (MonoPanelTutorial::Default) MonoPanelTutorial::Default->ShowPointing();
}

void MonoPanelTutorial::ShowMove() {
    clicked = false;
    startPress_ = Input::Held() ? StartPress::ShownThisFrame : StartPress::None;
    if (viewShowMove) viewShowMove->SetActive(true);
    if (viewShowPointing) viewShowPointing->SetActive(false);
}

void MonoPanelTutorial::ShowPointing() {
    clicked = false;
    if (viewShowMove) viewShowMove->SetActive(false);
    if (viewShowPointing) viewShowPointing->SetActive(true);
    ShowKickHintForFinger();
}

void MonoPanelTutorial::ShowKickHintForFinger() {
    const bool down = Input::Held();
    if (viewHintRelease && viewHintRelease->ActiveSelf() != down) viewHintRelease->SetActive(down);
    if (viewHintTap && viewHintTap->ActiveSelf() == down) viewHintTap->SetActive(!down);
}

void MonoPanelTutorial::WatchStartPress() {
    // Skips the frame the hint showed in, whichever ran first that frame: the hint or
    // the tutorial that showed it.
    if (startPress_ == StartPress::ShownThisFrame) {
        startPress_ = StartPress::Watching;
        return;
    }
    startPress_ = StartPress::None;
    if (Input::Held() && viewShowMove && viewShowMove->ActiveSelf()) HandleButtonDown();
}

void MonoPanelTutorial::OnFrame() {
    if (startPress_ != StartPress::None) WatchStartPress();
    // The kick hint follows the finger for as long as the pointing hint is up.
    if (viewShowPointing && viewShowPointing->ActiveInHierarchy()) ShowKickHintForFinger();
}

void MonoPanelTutorial::HideAll() {
    if (viewShowMove) viewShowMove->SetActive(false);
    if (viewShowPointing) viewShowPointing->SetActive(false);
}

void MonoPanelTutorial::HandleButtonDown() {
    if (clicked) return;
    clicked = true;
    Ref<MonoPanelTutorial> self(this);
    ProcessorDeferredOperation::Default->Add(
        [self] {
            if (self) self->HideAll();
        },
        true, true, 1.0f);
}

bool MonoPanelTutorial::OnMessage(std::string_view message) {
    if (message != MessageButtonDown) return false;
    HandleButtonDown();
    return true;
}

} // namespace Dravik::Source
