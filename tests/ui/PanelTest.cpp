// Panels show and hide with their sounds and events, are switched off a game-clock
// second after a hide, and wait for blockers; the loading screen reports its progress;
// the sound pool reuses silent sources and ages idle ones out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/core/Log.h"
#include "services/ProcessorSoundPool.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoPanel.h"
#include "ui/Screens.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

int PlayingSounds() {
    int n = 0;
    for (auto& item : ProcessorSoundPool::Default->soundPool)
        if (item.audioSource && item.audioSource->IsPlaying()) ++n;
    return n;
}

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(2);
    }
    MonoPanel& Panel(const std::string& path) { return *h.scene().FindByPath(path)->GetComponent<MonoPanel>(); }
    // Frames until the panel's object is switched off.
    int FramesUntilInactive(MonoPanel& p, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (!p.Object().ActiveSelf()) return i;
            h.Frame();
        }
        return limit;
    }
    GameHarness h;
};

} // namespace

TEST_F(PanelFixture, TheFirstTransitionsAreSilentAndLaterOnesSound) {
    MonoPanel& menu = Panel("UI/Main Menu");
    MonoPanel& failed = Panel("UI/Failed");
    EXPECT_EQ(menu.CurState(), MonoPanel::State::Opened);
    EXPECT_EQ(failed.CurState(), MonoPanel::State::Closed);
    EXPECT_FALSE(failed.Object().ActiveSelf()) << "hidden on start and switched off at once";
    EXPECT_EQ(PlayingSounds(), 0);
    h.Tap("UI/Main Menu/Start Button");
    EXPECT_EQ(menu.CurState(), MonoPanel::State::Closed);
    EXPECT_EQ(PlayingSounds(), 1) << "the menu's hide sound";
    auto& shown = MonoPanel::curShowedPanels();
    EXPECT_NE(std::find(shown.begin(), shown.end(), &Panel("Joystick UI/Joystick Panel")), shown.end());
}

TEST_F(PanelFixture, AHiddenPanelGoesOffOneGameSecondLaterAndLaterStillInSlowMotion) {
    // Each show schedules a check too; wait it out so only the hide's check counts.
    MonoPanel& win = Panel("UI/Win");
    win.OpenPanel();
    h.Frames(70);
    win.ClosePanel();
    const int normal = FramesUntilInactive(win, 400);
    EXPECT_NEAR(normal, 61, 2) << "one second of game time: " << normal;

    win.OpenPanel();
    h.Frames(70);
    LayerDefault::TimeScale = 0.2f;
    win.ClosePanel();
    const int slow = FramesUntilInactive(win, 600);
    LayerDefault::TimeScale = 1;
    EXPECT_NEAR(slow, 301, 3) << "five real seconds at a fifth of the speed: " << slow;

    // Hidden, then shown again within the second: it stays on.
    win.OpenPanel();
    h.Frames(70);
    win.ClosePanel();
    h.Frames(20);
    win.OpenPanel();
    h.Frames(120);
    EXPECT_TRUE(win.Object().ActiveSelf());
    EXPECT_EQ(win.CurState(), MonoPanel::State::Opened);
}

TEST_F(PanelFixture, ABlockerPostponesAShowUntilItIsGone) {
    MonoPanel& win = Panel("UI/Win");
    int shows = 0;
    static int* counter = nullptr;
    counter = &shows;
    win.OnPanelShow.Subscribe(Delegate::From(+[] { ++*counter; }));
    int blocker = 0;
    win.SetBlock(&blocker, true);
    win.OpenPanel();
    h.Frames(3);
    EXPECT_TRUE(win.Object().ActiveSelf()) << "activated at once";
    EXPECT_EQ(win.CurState(), MonoPanel::State::Closed);
    EXPECT_EQ(shows, 0);
    win.SetBlock(&blocker, false);
    h.Frame();
    EXPECT_EQ(win.CurState(), MonoPanel::State::Opened);
    EXPECT_EQ(shows, 1);
}

TEST_F(PanelFixture, TheLoadingScreenOpensOnceAndLogsItsProgress) {
    std::vector<std::string> lines;
    Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    SetDebugBuildOverride(1);
    MonoLoadingScreen& loading = *MonoLoadingScreen::Default;
    for (float p : {0.0f, 0.5f, 0.9f, 1.0f}) loading.HandleSceneLoading(p);
    SetDebugBuildOverride(-1);
    Log::SetSink(previous);
    std::vector<std::string> percents;
    for (auto& l : lines)
        if (auto at = l.find("Scene Loading Progress: "); at != std::string::npos) percents.push_back(l.substr(at + 24));
    EXPECT_EQ(percents, (std::vector<std::string>{"0%", "50%", "90%", "100%"}));
    EXPECT_EQ(loading.panel->CurState(), MonoPanel::State::Opened);
    EXPECT_TRUE(loading.loadingScreenOpened);
    h.Frames(30); // closeDelay 0.4 s
    EXPECT_EQ(loading.panel->CurState(), MonoPanel::State::Closed);
    EXPECT_FALSE(loading.loadingScreenOpened);
}

TEST_F(PanelFixture, TheSoundPoolReusesTheFirstSilentSourceAndAgesIdleOnesOut) {
    ProcessorSoundPool& pool = *ProcessorSoundPool::Default;
    pool.ClearPull();
    auto clip = AssetCache<AudioClip>::Get("sounds/kick.wav");
    AudioSource* a = ProcessorSoundPool::PlaySound(clip);
    AudioSource* b = ProcessorSoundPool::PlaySound(clip);
    EXPECT_NE(a, b) << "two sounds at once get two sources";
    h.Frames(120); // both have ended
    EXPECT_EQ(ProcessorSoundPool::PlaySound(clip), a) << "the first silent source is reused";
    h.Frames(120);
    pool.ClearPull();
    for (int i = 0; i < 6; ++i) ProcessorSoundPool::PlaySound(clip);
    EXPECT_EQ(pool.soundPool.size(), 6u) << "six overlapping sounds, six sources";
    h.Frames(120);
    // Age them in real time: the game clock does not matter.
    LayerDefault::TimeScale = 0.2f;
    for (int i = 0; i < 29; ++i) h.game().RunFrame(10.0f, PointerFrame{});
    EXPECT_EQ(pool.soundPool.size(), 6u) << "about 290 s idle: all kept";
    for (int i = 0; i < 3; ++i) h.game().RunFrame(10.0f, PointerFrame{});
    LayerDefault::TimeScale = 1;
    EXPECT_EQ(pool.soundPool.size(), 5u) << "past 300 s the oldest goes; the last five are kept";
    EXPECT_FALSE(pool.soundPool.empty());
}
