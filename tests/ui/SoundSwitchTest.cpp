// The sound switch on the start menu: a press silences every sound at once without
// starting the run, the choice outlives a restart of the game, and a damaged
// preferences file means sound on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/audio/AudioMixer.h"
#include "platform/store/PreferencesStore.h"
#include "services/ProcessorSoundPool.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoSoundSwitch.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

constexpr const char* kSwitch = "UI/Main Menu/Sound Button";

MonoSoundSwitch& Switch(GameHarness& h) { return *h.scene().FindByPath(kSwitch)->GetComponent<MonoSoundSwitch>(); }

// Whether a sound started now is heard: the loudest sample of a short mix.
float Loudest() {
    auto clip = AudioClip::FromSamples(std::vector<float>(4800, 0.5f), 1, 48000, "probe");
    ProcessorSoundPool::PlaySound(clip, 1.0f, PoolLevel::Global, false);
    std::vector<float> out(2 * 256);
    AudioMixer::Instance().Mix(out.data(), 256);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    return peak;
}

// What the menu shows and the game hears, and whether the run started.
void ExpectSound(GameHarness& h, bool on, const char* when) {
    MonoSoundSwitch& s = Switch(h);
    EXPECT_EQ(s.SoundOn(), on) << when;
    EXPECT_EQ(s.iconOn->ActiveSelf(), on) << when;
    EXPECT_EQ(s.iconOff->ActiveSelf(), !on) << when;
    EXPECT_EQ(AudioMixer::Instance().Muted(), !on) << when;
    EXPECT_EQ(Loudest() > 0.1f, on) << when << ": a sound playing now";
}

} // namespace

TEST(SoundSwitch, APressTurnsEverySoundOffAtOnceWithoutStartingTheRun) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(30);
    ExpectSound(h, true, "a first start");

    h.Tap(kSwitch);
    h.Frames(5);
    ExpectSound(h, false, "after one press");
    EXPECT_EQ(PreferencesStore::GetInt(MonoSoundSwitch::SaveKeySoundOn, -1), 0) << "kept in the preferences";
    EXPECT_FALSE(LayerDefault::Default->Playing()) << "the switch took its press: the run did not start";
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);

    h.Tap(kSwitch);
    h.Frames(5);
    ExpectSound(h, true, "after a second press");
    EXPECT_EQ(PreferencesStore::GetInt(MonoSoundSwitch::SaveKeySoundOn, -1), 1);
    EXPECT_FALSE(LayerDefault::Default->Playing());
}

TEST(SoundSwitch, TheChoiceOutlivesARestartAndADamagedFileMeansOn) {
    const auto dir = std::filesystem::temp_directory_path() / ("dravik_sound_switch_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        GameHarness h(dir);
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(30);
        h.Tap(kSwitch);
        h.Frames(5);
        ExpectSound(h, false, "turned off");
    }
    {
        GameHarness h(dir);
        ASSERT_TRUE(h.Start()) << h.error();
        h.Frames(2);
        ExpectSound(h, false, "the next start");
    }
    struct Damage {
        const char* name;
        const char* content;
    };
    for (const Damage& d : {Damage{"cut short", "{\"SoundOn\": 0, \"LastLev"}, Damage{"not JSON", "\x01\x02garbage"},
                            Damage{"a text for the switch", "{\"SoundOn\": \"off\"}"}}) {
        std::ofstream(dir / PreferencesStore::kFileName, std::ios::binary | std::ios::trunc) << d.content;
        GameHarness h(dir);
        h.Start(); // may report the file it set aside; the menu is built either way
        ASSERT_NE(h.scene().FindByPath(kSwitch), nullptr) << d.name << ": " << h.error();
        h.Frames(2);
        ExpectSound(h, true, d.name);
    }
    std::filesystem::remove_all(dir);
}
