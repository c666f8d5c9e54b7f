// The failed screen: the state changes at the touch, but the panel waits until the
// bounce or the interception has been seen, then comes in over a neutral shade and
// says what ended the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Text.h"
#include "services/LocalizationManager.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoPanel.h"
#include "ui/Screens.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Localization::LocalizationManager;
using Dravik::Testing::GameHarness;

namespace {

// One press on the menu, dragged by `drag` pixels, held until the run ends; releases
// (kicks) whenever a pass is aimed and the tutorial lets go.
void PlayUntilTheEnd(GameHarness& h, Vec2 drag) {
    const Vec2 press{540, 600};
    h.Press(press);
    h.Frame();
    h.MoveTo(press + drag);
    for (int i = 0; i < 3000 && LayerDefault::Default->Playing(); ++i) {
        if (MonoPlayerController::pointingBall && h.FingerDown() && !LayerDefault::Default->Pause()) {
            h.Release();
        } else if (!h.FingerDown() && !MonoPlayerController::ballMoving) {
            h.Press(press);
            h.Frame();
            h.MoveTo(press + drag);
        }
        h.Frame();
    }
    h.Release();
}

std::string TextOf(GameHarness& h, const std::string& path) {
    return h.scene().FindByPath(path)->GetComponent<Text>()->GetText();
}

} // namespace

TEST(FailedScreen, SaysWhatEndedTheRunAfterTheTouchHasBeenSeen) {
    struct Case {
        const char* what;
        int level;
        Vec2 drag;
        MonoUI::FailReason reason;
        const char* title;
    };
    const Case cases[] = {
        {"running into the left wall", 0, {-130, 0}, MonoUI::FailReason::OutOfBounds, "Out of bounds"},
        {"running into an opponent", 2, {0, 130}, MonoUI::FailReason::Intercepted, "Intercepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness h({}, c.level);
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(2);
        PlayUntilTheEnd(h, c.drag);
        ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed) << "the state changes at the touch";
        EXPECT_EQ(MonoUI::Default->CurFailReason(), c.reason);
        EXPECT_EQ(TextOf(h, "UI/Failed/Title"), c.title);
        EXPECT_EQ(TextOf(h, "UI/Failed/Subtitle"),
                  LocalizationManager::Localize(MonoPanelFailed::KeysFor(c.reason).hint));

        // Frame by frame: nothing of the panel shows, and its retry takes no press,
        // for the first 0.6 s; it is fully in by 1 s.
        SceneObject& panel = *h.scene().FindByPath("UI/Failed");
        int firstSeen = -1, fullyIn = -1;
        for (int frame = 1; frame <= 70; ++frame) {
            const float alpha = OpacityGroup::AlphaOf(panel);
            if (firstSeen < 0 && alpha > 0) firstSeen = frame;
            if (fullyIn < 0 && alpha >= 0.999f) fullyIn = frame;
            if (frame <= 36) {
                EXPECT_FALSE(OpacityGroup::InteractableOf(panel)) << "frame " << frame;
            }
            h.Frame();
        }
        EXPECT_GE(firstSeen, 37) << "the panel came in before the bounce was seen";
        EXPECT_LE(fullyIn, 60);
        EXPECT_TRUE(OpacityGroup::InteractableOf(panel));
        h.Tap("UI/Failed/Retry Button");
        EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
    }
}

TEST(FailedScreen, ATapOnTheUnseenRetryButtonDoesNothing) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    PlayUntilTheEnd(h, {-130, 0});
    ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    h.Frames(5);
    h.Tap("UI/Failed/Retry Button");
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed) << "retried before the player saw why";
}

// The shade darkens the pitch without tinting it, and a later contact while the panel
// is up (the bounce reaching an opponent) keeps the first reason.
TEST(FailedScreen, TheShadeIsNeutralAndTheFirstReasonStays) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    const Color shade = h.scene().FindByPath("UI/Failed/Shade")->GetComponent<Image>()->color;
    EXPECT_LT(std::max({shade.r, shade.g, shade.b}) - std::min({shade.r, shade.g, shade.b}), 0.02f);
    EXPECT_LT(shade.r, 0.1f);
    EXPECT_GT(shade.a, 0.4f);
    EXPECT_LT(shade.a, 0.8f);

    MonoUI::Default->SetFailed(MonoUI::FailReason::OutOfBounds);
    MonoUI::Default->SetFailed(MonoUI::FailReason::Intercepted);
    EXPECT_EQ(MonoUI::Default->CurFailReason(), MonoUI::FailReason::OutOfBounds);
    EXPECT_EQ(TextOf(h, "UI/Failed/Title"), "Out of bounds");
}

// Both texts of each reason, in both languages.
TEST(FailedScreen, EveryReasonHasItsTextsInBothTables) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    for (auto reason : {MonoUI::FailReason::None, MonoUI::FailReason::OutOfBounds, MonoUI::FailReason::Intercepted}) {
        const MonoPanelFailed::Keys keys = MonoPanelFailed::KeysFor(reason);
        for (const char* key : {keys.title, keys.hint})
            for (const char* language : {"English", "Russian"}) {
                SCOPED_TRACE(std::string(key) + " / " + language);
                std::string value;
                ASSERT_NO_THROW(value = LocalizationManager::GetValue(key, language));
                EXPECT_FALSE(value.empty());
            }
    }
    EXPECT_EQ(LocalizationManager::GetValue("failed_intercepted", "Russian"), "Перехват");
}
