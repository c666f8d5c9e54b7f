// The start menu: one press below the title starts the level and the same press goes on
// to steer, a press on another of the menu's buttons is that button's alone, and the
// menu names the level to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "input/MonoJoystickController.h"
#include "passing/MonoPlayerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "tests/harness/GameHarness.h"
#include "ui/Screens.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Holds the finger where it went down and drags it up (forward) for `frames` frames;
// returns how far the first player ran along the pitch.
float DragForward(GameHarness& h, int frames) {
    MonoPlayerController* first = LayerDefault::Default->playerCtrlStartFrom.Get();
    const float startZ = first->GetTransform().Position().z;
    const Vec2 down = h.FingerPosition();
    for (int i = 1; i <= frames; ++i) {
        h.MoveTo(down + Vec2{0, 10.0f * std::min(i, 13)});
        h.Frame();
    }
    return first->GetTransform().Position().z - startZ;
}

// The lowest screen row of an element, pixels (y up).
float ScreenBottom(GameHarness& h, const std::string& path) {
    RectTransform& r = *h.scene().FindByPath(path)->GetComponent<RectTransform>();
    return std::min(r.LocalToScreenPoint(r.GetRect().Min()).y, r.LocalToScreenPoint(r.GetRect().Max()).y);
}

} // namespace

TEST(StartMenu, OnePressBelowTheTitleStartsTheLevelAndSteersWithoutALift) {
    struct Case {
        const char* where;
        Vec2 (*at)(GameHarness&);
    };
    const Case cases[] = {
        {"the start button", [](GameHarness& h) { return h.ElementCenter("UI/Main Menu/Start Button"); }},
        {"the level label", [](GameHarness& h) { return h.ElementCenter("UI/Main Menu/Level"); }},
        {"the hint at the bottom", [](GameHarness& h) { return h.ElementCenter("UI/Main Menu/Hint"); }},
        {"empty pitch low on the screen", [](GameHarness&) { return Vec2{200, 150}; }},
        {"just under the subtitle",
         [](GameHarness& h) { return Vec2{900, ScreenBottom(h, "UI/Main Menu/Subtitle") - 20}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        GameHarness h;
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(2);
        h.Press(c.at(h));
        h.Frame();
        // The start button's writes, on the press itself.
        EXPECT_TRUE(LayerDefault::Default->Playing());
        EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Play);
        EXPECT_EQ(MonoPlayerController::Current(), LayerDefault::Default->playerCtrlStartFrom.Get());
        EXPECT_GT(DragForward(h, 60), 2.0f) << "the same press never steered the player";
        EXPECT_TRUE(h.FingerDown());
        EXPECT_GT(MonoJoystickController::Default->Direction().y, 0.9f) << "the joystick sits where the press began";
    }
}

TEST(StartMenu, PressesThatAreNotAStartLeaveTheMenuUp) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    // Another button of the menu (a switch, a setting), once under the press area and
    // once over it: its press and its click are its own.
    SceneObject& menu = *h.scene().FindByPath("UI/Main Menu");
    SceneObject& other = h.scene().CreateObject("Other Button");
    other.GetTransform().SetParent(&menu.GetTransform(), false);
    RectTransform& rect = other.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 0.5f};
    rect.sizeDelta = {200, 200};
    rect.anchoredPosition = {300, -700};
    other.AddComponent<Image>();
    Button& button = other.AddComponent<Button>();
    static int clicks;
    clicks = 0;
    button.onClick.Subscribe(Delegate::From([] { ++clicks; }));
    h.Frame();
    SceneObject& area = *h.scene().FindByPath("UI/Main Menu/Press Area");
    for (bool overTheArea : {false, true}) {
        SCOPED_TRACE(overTheArea ? "button drawn over the press area" : "button drawn under the press area");
        if (overTheArea) other.GetTransform().SetAsLastSibling();
        else other.GetTransform().SetSiblingIndex(area.GetTransform().SiblingIndex());
        h.Frame();
        const int before = clicks;
        h.Tap("UI/Main Menu/Other Button");
        EXPECT_FALSE(LayerDefault::Default->Playing());
        EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
        if (overTheArea) {
            EXPECT_EQ(clicks, before + 1) << "the button's own click still happens";
        }
    }
    // The title is not part of the press area.
    h.Tap("UI/Main Menu/Title");
    EXPECT_FALSE(LayerDefault::Default->Playing());
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
}

TEST(StartMenu, APressOnTheFadingMenuDuringPlayDoesNotStartAgain) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Press({540, 600});
    h.Frame();
    ASSERT_TRUE(LayerDefault::Default->Playing());
    DragForward(h, 20);
    h.Release();
    h.Frame();
    MonoPlayerController* first = LayerDefault::Default->playerCtrlStartFrom.Get();
    const float ranZ = first->GetTransform().Position().z;
    // The menu is still fading out and under the finger: a new press steers, it does
    // not start the level again (which would put the ball back at the start).
    h.Press({540, 600});
    h.Frame();
    EXPECT_NEAR(first->GetTransform().Position().z, ranZ, 0.5f);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Play);
}

TEST(StartMenu, TheMenuNamesTheLevelToPlay) {
    for (int level : {0, 2, 11}) {
        GameHarness h({}, level);
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frame();
        const Text* label = h.scene().FindByPath("UI/Main Menu/Level")->GetComponent<Text>();
        EXPECT_EQ(label->GetText(), "Level " + std::to_string(level + 1));
    }
}

TEST(StartMenu, AfterARetryOnePressAndDragPlaysAgain) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Press({540, 600});
    h.Frame();
    h.MoveTo({400, 600}); // to the left wall
    ASSERT_TRUE(h.RunUntil([] { return MonoUI::Default->CurState() == MonoUI::State::Failed; }, 600));
    h.Release();
    h.Frames(60);
    h.Tap("UI/Failed/Retry Button");
    ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
    h.Frames(2);
    h.Press({540, 600});
    h.Frame();
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Play);
    EXPECT_GT(DragForward(h, 60), 2.0f);
}
