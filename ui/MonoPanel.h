// A panel: one screen or overlay that fades in and out. Showing or hiding switches its
// state, plays "Panel In" or "Panel Out" on its state animator, may play a sound through
// the sound pool, raises OnPanelShow/OnPanelHide and keeps the static list of shown
// panels. A hidden panel's object is deactivated one game-clock second later unless it
// was shown again; blockers postpone a show.
#pragma once

#include <string>
#include <vector>

#include "platform/anim/StateAnimator.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "services/AudioPlayData.h"

namespace Dravik::Source {

class MonoPanel : public Component {
    DRAVIK_COMPONENT(MonoPanel)
public:
    enum class FadeMode { In = 0, Out = 1 };
    enum class State { None = 0, Opened = 1, Closed = 2 };

    struct PanelList {
        std::vector<Ref<MonoPanel>> list;
        void OpenPanels();
        void ClosePanels();
        static void Describe(Fields<PanelList>& f) { f.Add("list", &PanelList::list); }
    };

    static inline const std::string EventKeyOnPanelOpen = "EventOnPanelOpen";
    static inline const std::string EventKeyOnPanelClose = "EventOnPanelClose";
    static inline const std::string AnimKeyPanelFadeIn = "Panel In";
    static inline const std::string AnimKeyPanelFadeOut = "Panel Out";
    // The shown panels, most recently shown last.
    static std::vector<MonoPanel*>& curShowedPanels();

    Ref<StateAnimator> animator;
    bool fading = false;
    bool hideOnStart = true;
    bool closeOnShadowClick = false;
    bool playShowHideAudio = false;
    bool saveInitialPosition = false;
    bool customAudioOnShow = false;
    AudioPlayData audioOnShow;
    bool customAudioOnHide = false;
    AudioPlayData audioOnHide;
    // Game-clock seconds between the show and its sound: a panel whose "Panel In" clip
    // holds it unseen for a while sounds when it comes into view, not before.
    float showAudioDelay = 0.0f;
    Event OnPanelShow;
    Event OnPanelHide;
    State curState = State::None;
    std::vector<const void*> blockersToShow;

    void OpenPanel();
    void ClosePanel() { PanelFade(FadeMode::Out); }
    void TogglePanel(bool arg) { arg ? OpenPanel() : PanelFade(FadeMode::Out); }
    void PanelFade(FadeMode fadeMode);
    void SetBlock(const void* blocker, bool arg);
    State CurState() const { return curState; }
    bool ShowAudioOnShow() const { return playShowHideAudio && customAudioOnShow; }
    bool ShowAudioOnHide() const { return playShowHideAudio && customAudioOnHide; }
    static MonoPanel* UpperShaded();

    void OnCreate() override;
    void OnDestroy() override;

    static void Describe(Fields<MonoPanel>& f);

private:
    void Show(State from);
    void Hide(State from);
    void ScheduleDeactivationCheck();
    void DeactivationCheck();
    Routine WaitForBlockers();
    void PlayShowAudio();
    Routine PlayShowAudioLater(int show);
    int showCount = 0; // which show a delayed sound belongs to
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::MonoPanel::FadeMode, {"In", Dravik::Source::MonoPanel::FadeMode::In},
            {"Out", Dravik::Source::MonoPanel::FadeMode::Out})
DRAVIK_ENUM(Dravik::Source::MonoPanel::State, {"None", Dravik::Source::MonoPanel::State::None},
            {"Opened", Dravik::Source::MonoPanel::State::Opened}, {"Closed", Dravik::Source::MonoPanel::State::Closed})
