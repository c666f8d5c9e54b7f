// Panels show and hide with their sounds and events, are switched off a game-clock
// second after a hide, and wait for blockers; the loading screen reports its progress;
// the sound pool reuses silent sources and ages idle ones out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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

// The shaded panel on top is the last shown of those marked `fading`.
TEST_F(PanelFixture, TheUpperShadedPanelIsTheLastShownOfTheShadedOnes) {
    MonoPanel& failed = Panel("UI/Failed");
    MonoPanel& win = Panel("UI/Win");
    MonoPanel& plain = Panel("UI/Progress");
    failed.fading = win.fading = true;
    plain.fading = false;
    const struct {
        MonoPanel* panel;
        bool show;
        MonoPanel* upper;
    } steps[] = {{&plain, true, nullptr}, {&failed, true, &failed}, {&win, true, &win},
                 {&plain, false, &win},   {&win, false, &failed},  {&failed, false, nullptr}};
    ASSERT_EQ(MonoPanel::UpperShaded(), nullptr);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].panel->TogglePanel(steps[i].show);
        EXPECT_EQ(steps[i].panel->CurState(), steps[i].show ? MonoPanel::State::Opened : MonoPanel::State::Closed);
        if (steps[i].show) {
            EXPECT_TRUE(steps[i].panel->Object().ActiveSelf()) << "a toggle on switches the panel's object on";
        }
        EXPECT_EQ(MonoPanel::UpperShaded(), steps[i].upper);
    }
}

// A list opens and closes its panels in its order.
TEST_F(PanelFixture, APanelListOpensAndClosesItsPanelsInOrder) {
    MonoPanel::PanelList group;
    std::vector<MonoPanel*> order{&Panel("UI/Win"), &Panel("UI/Failed"), &Panel("UI/Progress")};
    for (MonoPanel* p : order) group.list.emplace_back(p);
    group.list.emplace_back(nullptr); // a gone panel is passed over
    const size_t before = MonoPanel::curShowedPanels().size();
    group.OpenPanels();
    auto& shown = MonoPanel::curShowedPanels();
    ASSERT_EQ(shown.size(), before + order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(shown[before + i], order[i]) << "shown in list order";
        EXPECT_TRUE(order[i]->Object().ActiveSelf());
    }
    group.ClosePanels();
    EXPECT_EQ(MonoPanel::curShowedPanels().size(), before);
    for (MonoPanel* p : order) EXPECT_EQ(p->CurState(), MonoPanel::State::Closed);
}

// Clearing one pool level takes its sources, silent or not, and leaves the other's.
TEST_F(PanelFixture, ClearingOnePoolLevelKeepsTheOthersSounds) {
    ProcessorSoundPool& pool = *ProcessorSoundPool::Default;
    pool.ClearPull();
    auto clip = AssetCache<AudioClip>::Get("sounds/win.wav");
    std::vector<Ref<AudioSource>> game, global;
    for (PoolLevel level : {PoolLevel::GameLevel, PoolLevel::GameLevel, PoolLevel::Global, PoolLevel::GameLevel, PoolLevel::Global})
        (level == PoolLevel::Global ? global : game).emplace_back(ProcessorSoundPool::PlaySound(clip, 1, level, false));
    game[0]->Stop(); // silent, still a GameLevel item
    ASSERT_EQ(pool.soundPool.size(), 5u);
    pool.ClearPull(PoolLevel::GameLevel);
    ASSERT_EQ(pool.soundPool.size(), 2u);
    for (auto& item : pool.soundPool) EXPECT_EQ(item.poolLevel, PoolLevel::Global);
    for (auto& s : game) EXPECT_FALSE(s) << "its object is gone";
    for (auto& s : global) {
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->IsPlaying());
    }
    pool.ClearPull();
    EXPECT_TRUE(pool.soundPool.empty());
}

// A looping sound repeats until it is stopped, and keeps its source from the pool.
TEST_F(PanelFixture, ALoopingSoundPlaysOnUntilStopped) {
    ProcessorSoundPool& pool = *ProcessorSoundPool::Default;
    pool.ClearPull();
    AudioPlayData music;
    music.clip = Asset<AudioClip>("sounds/kick.wav");
    music.loop = true;
    music.volume = 0.6f;
    music.Play(PoolLevel::Global);
    ASSERT_TRUE(music.clipSource);
    EXPECT_TRUE(music.clipSource->Loop());
    EXPECT_FLOAT_EQ(music.clipSource->Volume(), 0.6f);
    h.Frames(240); // several times the clip's length
    EXPECT_TRUE(music.clipSource->IsPlaying());
    EXPECT_NE(ProcessorSoundPool::PlaySound(AssetCache<AudioClip>::Get("sounds/hit.wav")), music.clipSource.Get())
        << "a busy source is not handed out";
    music.Stop();
    EXPECT_FALSE(music.clipSource->IsPlaying());
}

// DOVolume moves a source's volume from where it is to the end value over the duration.
TEST_F(PanelFixture, DOVolumeFadesASourceToItsEndValue) {
    AudioSource* source = ProcessorSoundPool::PlaySound(AssetCache<AudioClip>::Get("sounds/win.wav"));
    source->SetVolume(0.8f);
    Functions::DOVolume(*source, 0.2f, 0.5f);
    h.Frame();
    EXPECT_NEAR(source->Volume(), 0.8f, 0.06f) << "from the volume it had";
    h.Frames(14); // a quarter second
    EXPECT_LT(source->Volume(), 0.79f);
    EXPECT_GT(source->Volume(), 0.21f);
    h.Frames(20);
    EXPECT_FLOAT_EQ(source->Volume(), 0.2f);
}

// The loading screen starts hiding closeDelay seconds after loading ends, not at once.
TEST_F(PanelFixture, TheLoadingScreenClosesItsDelayAfterLoadingEnds) {
    MonoLoadingScreen& loading = *MonoLoadingScreen::Default;
    loading.closeDelay = 0.4f;
    loading.HandleSceneLoading(0.2f);
    loading.HandleSceneLoading(1.0f);
    h.Frames(21); // 0.35 s
    EXPECT_EQ(loading.panel->CurState(), MonoPanel::State::Opened);
    EXPECT_TRUE(loading.loadingScreenOpened);
    h.Frames(6); // 0.45 s
    EXPECT_EQ(loading.panel->CurState(), MonoPanel::State::Closed);
    EXPECT_FALSE(loading.loadingScreenOpened);
}

// The percent logged is progress x 100 rounded up; only a report of exactly 1 closes,
// and only a report below 1 opens.
TEST_F(PanelFixture, TheLoadingScreenLogsThePercentRoundedUpWhateverTheValue) {
    MonoLoadingScreen& loading = *MonoLoadingScreen::Default;
    std::vector<std::string> lines;
    Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    SetDebugBuildOverride(1);
    const struct {
        float progress;
        const char* logged;
        bool openAfter; // the screen is open after the report and a second of frames
    } cases[] = {{1.7f, "170%", false}, {0.421f, "43%", true}, {0.001f, "1%", true}, {1.25f, "125%", true},
                 {-0.25f, "-25%", true}, {1.0f, "100%", false}, {-0.5f, "-50%", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        lines.clear();
        loading.HandleSceneLoading(c.progress);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(std::string("Scene Loading Progress: ") + c.logged)) << lines[0];
        h.Frames(60);
        EXPECT_EQ(loading.loadingScreenOpened, c.openAfter);
    }
    SetDebugBuildOverride(-1);
    Log::SetSink(previous);
}
