#include "ui/MonoPanelProgress.h"

#include <string>

#include "field/MonoBallController.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"

namespace Dravik::Source {

void MonoPanelProgress::OnDestroy() {
    if (!tweenerScoresCounter.Empty()) TweenService::Of(GetScene()).Kill(tweenerScoresCounter);
    if (Default == this) Default = nullptr;
}

void MonoPanelProgress::OnFrame() {
    LayerDefault* level = LayerDefault::Default;
    if (!level || !level->Playing() || !DataGameMain::Default) return;
    const int scores = DataGameMain::Default->Scores;
    if (scoresPrev != scores) UpdateViewScoreCounter();
    scoresPrev = scores;
    const float p = Progress();
    // The bar and the slider show the part of p that fits their range.
    if (progressBar) progressBar->SetFillAmount(p);
    if (progressBarSlider) progressBarSlider->SetValue(p);
}

float MonoPanelProgress::Progress() const {
    LayerDefault* level = LayerDefault::Default;
    MonoPlayerController* first = level ? level->playerCtrlStartFrom.Get() : nullptr;
    MonoBallController* ball = MonoBallController::Default;
    if (!first || !ball || !ball->rigidbody) return 0;
    const float startZ = first->startPosition.z;
    // The level's length is measured from where the first player stood when the level
    // was built, not from where that player has run to since: measured from the moving
    // player the bar would be full long before the ball reaches the gates.
    const float ranZ = first->GetTransform().Position().z - startZ;
    const float length = level->CurLevel().LevelDistanceTotal() + ranZ;
    if (!(length > 0)) return 0;
    return (ball->rigidbody->Position().z - startZ) / length;
}

void MonoPanelProgress::UpdateViewScoreCounter() {
    if (animatorScoresCounter) animatorScoresCounter->Play(AnimKeyScoresAdd);
    TweenService& tweens = TweenService::Of(GetScene());
    if (!tweenerScoresCounter.Empty()) {
        tweens.Kill(tweenerScoresCounter); // the shown score stays where the count left it
        tweenerScoresCounter = {};
    }
    const int target = DataGameMain::Default ? DataGameMain::Default->Scores : 0;
    TweenOptions options;
    options.target = this;
    options.onUpdate = [this] {
        if (textScoresCounter) textScoresCounter->SetText(std::to_string(curScores));
    };
    tweenerScoresCounter =
        tweens.Int([this] { return curScores; }, [this](int v) { curScores = v; }, target,
                   scoresAnimTime, std::move(options));
}

} // namespace Dravik::Source
