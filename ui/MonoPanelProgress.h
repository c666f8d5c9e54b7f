// The progress panel of a run: the score counted up (or down) to DataGameMain's Scores
// with a pulse of the counter whenever it changes, and the ball's advance from the
// first player's start towards the goal gates as a filled bar and a slider. Works once
// per frame while the run is live; the UI state controller shows and hides its panel.
#pragma once

#include <string>

#include "platform/anim/StateAnimator.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "ui/MonoPanel.h"

namespace Dravik::Source {

class MonoPanelProgress : public Component {
    DRAVIK_COMPONENT(MonoPanelProgress)
public:
    static inline const std::string AnimKeyScoresAdd = "ScoresAdd";
    static inline MonoPanelProgress* Default = nullptr;

    Ref<MonoPanel> panel; // the panel this component lives on; not driven from here
    Ref<StateAnimator> animatorScoresCounter;
    Ref<Image> progressBar;        // its fill amount shows the progress
    Ref<Slider> progressBarSlider; // the same progress as a slider value
    Ref<Text> textScoresCounter;
    float scoresAnimTime = 0.5f;      // seconds of engine time for one count
    int curScores = 0;                // the score on display, moved by the count
    TweenHandle tweenerScoresCounter; // the count in progress, if any
    float skillIndicatorOffset = 0;
    int scoresPrev = 0; // Scores as seen in the last live frame

    // Restarts the count from the shown score towards the current one, with a pulse.
    void UpdateViewScoreCounter();
    // The ball's advance along z since the first player's start, over the level's
    // length (0 at the start, 1 at the gates); 0 when there is no level to measure.
    float Progress() const;

    void OnConstruct() override { Default = this; }
    void OnFrame() override;
    void OnDestroy() override;

    static void Describe(Fields<MonoPanelProgress>& f) {
        f.Add("panel", &MonoPanelProgress::panel)
            .Add("animatorScoresCounter", &MonoPanelProgress::animatorScoresCounter)
            .Add("progressBar", &MonoPanelProgress::progressBar)
            .Add("progressBarSlider", &MonoPanelProgress::progressBarSlider)
            .Add("textScoresCounter", &MonoPanelProgress::textScoresCounter)
            .Add("scoresAnimTime", &MonoPanelProgress::scoresAnimTime)
            .Add("skillIndicatorOffset", &MonoPanelProgress::skillIndicatorOffset);
    }
};

} // namespace Dravik::Source
