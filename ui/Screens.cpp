#include "ui/Screens.h"

#include <cmath>
#include <string>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

void MonoPanelStartMenu::OnCreate() {
    if (buttonStart) buttonStart->onClick.Subscribe(Delegate::Bind<&MonoPanelStartMenu::HandleButtonStartClick>(this));
}
void MonoPanelStartMenu::OnDestroy() {
    if (buttonStart) buttonStart->onClick.UnsubscribeAll(this);
}
void MonoPanelStartMenu::HandleButtonStartClick() {
    LayerDefault::Default->SetPlaying(true);
    MonoUI::Default->SetCurState(MonoUI::State::Play);
}

void MonoPanelWin::OnCreate() {
    if (buttonCountinue)
        buttonCountinue->onClick.Subscribe(Delegate::Bind<&MonoPanelWin::HandleButtonCountinueClick>(this));
}
void MonoPanelWin::OnDestroy() {
    if (buttonCountinue) buttonCountinue->onClick.UnsubscribeAll(this);
}
void MonoPanelWin::HandleButtonCountinueClick() { LayerDefault::Default->Restart(); }

void MonoPanelFailed::OnCreate() {
    if (buttonRestart) buttonRestart->onClick.Subscribe(Delegate::Bind<&MonoPanelFailed::HandleButtonRestartClick>(this));
}
void MonoPanelFailed::OnDestroy() {
    if (buttonRestart) buttonRestart->onClick.UnsubscribeAll(this);
}
void MonoPanelFailed::HandleButtonRestartClick() { LayerDefault::Default->Restart(); }

void MonoLoadingScreen::HandleSceneLoading(float progress) {
    if (progress < 1.0f && !loadingScreenOpened) {
        panel->OpenPanel();
        loadingScreenOpened = true;
    } else if (progress == 1.0f) {
        StartRoutine(CloseWithDelay(closeDelay));
    }
    const float percent = progress * 100.0f; // single precision, as the log promises
    ProcessorDebug::Log(this, "Scene Loading Progress: " + std::to_string(static_cast<int>(std::ceil(percent))) + "%");
}

Routine MonoLoadingScreen::CloseWithDelay(float delay) {
    co_await WaitSeconds{delay};
    panel->PanelFade(MonoPanel::FadeMode::Out);
    loadingScreenOpened = false;
}

} // namespace Dravik::Source
