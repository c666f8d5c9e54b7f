/*
 * Drives the audio mixer with clips of constant samples, so that expected output can be worked out
 * by hand, and then looks at the mixed buffer or at the voice's position and playing flag. Mix
 * writes interleaved stereo frames, while Pump moves the voices along without any output. The
 * AudioSource tests go through the shared mixer instance instead, moved on by scene frames or
 * pumped directly. The remaining tests load the game's sounds, feed WAV bytes built in memory to
 * the parser, and open a device on SDL's dummy driver.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// A mono clip holding one value throughout, so resampling between equal neighbours cannot change
// what is heard. The frame count is cut to a whole number: 0.5 s at 22050 gives 11025 frames.
std::shared_ptr<AudioClip> Constant(float value, double seconds, int rate = 48000) {
    return AudioClip::FromSamples(std::vector<float>(static_cast<size_t>(seconds * rate), value), 1, rate);
}

// Sets the voice playing by hand, without an AudioSource. The tests pass its address to the mixer
// and read the same object afterwards, so it has to stay in place while the mixer runs.
AudioVoice Playing(std::shared_ptr<AudioClip> clip, float volume = 1) {
    AudioVoice v;
    v.clip = std::move(clip);
    v.volume = volume;
    v.playing = true;
    return v;
}

} // namespace

TEST(Mixer, TwoClipsMixToTheirClampedSum) {
    struct Case { float a, volA, b, volB, expected; };
    // In the last row the volume halves 0.8 to 0.4 before -0.2 is added, giving 0.2; scaling after
    // the sum would give 0.3.
    const Case cases[] = {
        {0.25f, 1, 0.5f, 1, 0.75f},    // plain sum
        {0.8f, 1, 0.6f, 1, 1.0f},      // clipped above
        {-0.9f, 1, -0.7f, 1, -1.0f},   // clipped below
        {0.8f, 0.5f, -0.2f, 1, 0.2f},  // volume applies before the sum
    };
    for (const Case& c : cases) {
        AudioMixer mixer(48000);
        AudioVoice a = Playing(Constant(c.a, 0.1), c.volA), b = Playing(Constant(c.b, 0.1), c.volB);
        mixer.Add(&a);
        mixer.Add(&b);
        // The buffer starts at 99 so that a sample left unwritten, or added to instead of
        // overwritten, fails the comparison.
        std::vector<float> out(2 * 256, 99.0f);
        mixer.Mix(out.data(), 256);
        for (float s : out) ASSERT_FLOAT_EQ(s, c.expected) << c.a << " + " << c.b;
    }
}

TEST(Mixer, StereoChannelsStayApartAndMonoFeedsBoth) {
    AudioMixer mixer(48000);
    // Two interleaved frames, each 0.5 on the left and -0.25 on the right. The mono clip adds 0.1
    // to both sides, so a frame comes out as 0.6 and -0.15.
    AudioVoice stereo = Playing(AudioClip::FromSamples({0.5f, -0.25f, 0.5f, -0.25f}, 2, 48000));
    AudioVoice mono = Playing(AudioClip::FromSamples({0.1f, 0.1f}, 1, 48000));
    mixer.Add(&stereo);
    mixer.Add(&mono);
    float out[4];
    mixer.Mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[1], -0.15f);
    EXPECT_FLOAT_EQ(out[2], 0.6f);
}

// A clip ends after exactly its duration of mixed frames, whatever its own rate, and the
// frames after its end are silent.
TEST(Mixer, HalfSecondClipStopsAfterHalfASecond) {
    for (int clipRate : {48000, 44100, 22050}) {
        AudioMixer mixer(48000);
        AudioVoice v = Playing(Constant(0.5f, 0.5, clipRate));
        mixer.Add(&v);
        // Half a second is 24000 frames at the mixer's rate, whatever the clip's own rate, so this
        // leaves exactly one frame to play.
        mixer.Pump(24000 - 1);
        EXPECT_TRUE(v.playing) << clipRate;
        // These ten frames run across the end of the clip: index 0 is the left sample of its last
        // frame, index 2 the left sample of the first silent one.
        std::vector<float> out(2 * 10);
        mixer.Mix(out.data(), 10);
        EXPECT_FALSE(v.playing) << clipRate;
        EXPECT_FLOAT_EQ(out[0], 0.5f) << "the last frame still sounds";
        EXPECT_FLOAT_EQ(out[2], 0.0f) << "silence after the end";
    }
}

TEST(Mixer, LoopingClipWrapsAndKeepsPlaying) {
    AudioMixer mixer(48000);
    AudioVoice v = Playing(Constant(0.3f, 0.1));
    v.loop = true;
    mixer.Add(&v);
    // One second of output from a clip of 0.1 s takes ten passes through its 4800 frames, and the
    // last sample must still sound.
    std::vector<float> out(2 * 48000);
    mixer.Mix(out.data(), 48000);
    EXPECT_TRUE(v.playing);
    EXPECT_FLOAT_EQ(out.back(), 0.3f);
}

// A pumped mixer (headless) leaves every voice exactly where mixing the same frames
// would: position and whether it still plays, for clips ending, looping, shorter than a
// pump, at other rates, in pumps of every size.
TEST(Mixer, PumpingMovesVoicesExactlyAsMixingDoes) {
    struct Case {
        const char* name;
        size_t frames;
        int rate;
        bool loop;
    };
    // The rates and lengths put the clip's end in awkward places. 1000 frames at 44100 last about
    // 1088.4 mixer frames, so the end falls between two of them; 300 frames last about 326.5, so a
    // pump of 735 wraps more than once.
    const Case cases[] = {
        {"ends", 4800, 48000, false},   {"loops", 4800, 48000, true},  {"other rate", 2205, 22050, false},
        {"other rate loops", 2205, 22050, true}, {"one frame", 1, 48000, false}, {"one frame loops", 1, 48000, true},
        {"shorter than a pump", 300, 44100, true}, {"ends between frames", 1000, 44100, false},
        {"loops between frames", 1000, 44100, true},
    };
    // One round adds up to 19984 frames, more than the 4800 that the longest clip lasts, so every
    // clip that does not loop has ended well before the final check.
    const int pumps[] = {1, 7, 800, 799, 801, 3, 4096, 1, 12000, 5, 735, 736};
    for (const Case& c : cases) {
        // The clip is shared but each mixer gets its own voice, so the two can be compared after
        // every step.
        AudioMixer mixed(48000), pumped(48000);
        auto clip = AudioClip::FromSamples(std::vector<float>(c.frames, 0.25f), 1, c.rate);
        AudioVoice a = Playing(clip), b = Playing(clip);
        a.loop = b.loop = c.loop;
        mixed.Add(&a);
        pumped.Add(&b);
        std::vector<float> out;
        for (int round = 0; round < 3; ++round)
            for (int n : pumps) {
                out.resize(2 * static_cast<size_t>(n));
                mixed.Mix(out.data(), n);
                pumped.Pump(n);
                // Positions are compared for equality, not closeness: a rounding difference
                // between the two paths would otherwise add up over many pumps unseen.
                ASSERT_EQ(a.position, b.position) << c.name << " after a pump of " << n;
                ASSERT_EQ(a.playing, b.playing) << c.name << " after a pump of " << n;
            }
        EXPECT_EQ(b.playing, c.loop) << c.name;
    }
}

// The player's switch silences every voice at once but lets sounds run on; holding (the
// window is away) silences them and stops them where they are, pumped or mixed.
TEST(Mixer, MutingSilencesAndHoldingAlsoStopsTheVoices) {
    struct Case {
        const char* name;
        bool muted, held;
        float heard;          // sample value heard while so
        uint64_t moved;       // mixer frames the voice moved on (rate 48000 = clip rate)
    };
    const Case cases[] = {
        {"heard", false, false, 0.5f, 100},
        {"muted", true, false, 0.0f, 100},
        {"held", false, true, 0.0f, 0},
        {"muted and held", true, true, 0.0f, 0},
    };
    for (const Case& c : cases) {
        for (bool pump : {false, true}) {
            AudioMixer mixer(48000);
            // One second is 48000 frames, far more than the 200 moved here, so the voice cannot
            // stop by reaching its end.
            AudioVoice v = Playing(Constant(0.5f, 1.0));
            mixer.Add(&v);
            mixer.SetMuted(c.muted);
            mixer.SetHeld(c.held);
            // Room for 100 stereo frames, filled with 9 so that silence has to be written as zeros
            // and not just skipped.
            std::vector<float> out(200, 9.0f);
            if (pump) mixer.Pump(100);
            else mixer.Mix(out.data(), 100);
            // Position counts in steps finer than a clip frame: with both rates at 48000, each
            // mixed frame adds 48000, so 100 frames make 4800000.
            EXPECT_EQ(v.position, c.moved * 48000) << c.name << (pump ? " pumped" : " mixed");
            EXPECT_TRUE(v.playing) << c.name;
            // Pump produces no samples, so there is nothing to listen to in that case.
            if (!pump) {
                EXPECT_FLOAT_EQ(out[0], c.heard) << c.name;
                EXPECT_FLOAT_EQ(out[199], c.heard) << c.name;
            }
            // Back to normal: heard again at once, from where it stood.
            mixer.SetMuted(false);
            mixer.SetHeld(false);
            mixer.Mix(out.data(), 100);
            EXPECT_FLOAT_EQ(out[0], 0.5f) << c.name;
            // A voice that was held starts from 0 and ends at 100 frames; one that was merely
            // muted had moved on and ends at 200.
            EXPECT_EQ(v.position, (c.moved + 100) * 48000) << c.name;
        }
    }
}

TEST(AudioSourceTest, PlaysForItsClipsDurationOfGameTimeInAHeadlessScene) {
    // The sources play through the shared mixer, so its rate is fixed here: at 48000, a frame of
    // 1/60 s is 800 mixer frames.
    AudioMixer::Instance().SetSampleRate(48000);
    Scene scene;
    AudioSystem::Install(scene);
    SceneObject& obj = scene.CreateObject("Speaker");
    auto& source = obj.AddComponent<AudioSource>();
    source.SetClip(Constant(0.2f, 0.5, 44100));
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    // 29 frames mix 23200 of the 24000 that half a second takes; the next one reaches the end
    // exactly.
    for (int i = 0; i < 29; ++i) scene.RunFrame(1.0f / 60);
    EXPECT_TRUE(source.IsPlaying()) << "0.483 s into a 0.5 s clip";
    scene.RunFrame(1.0f / 60);
    EXPECT_FALSE(source.IsPlaying()) << "0.5 s of game time mixed";

    // The source has stopped by now, so it must be played again for the loop setting to show.
    source.SetLoop(true);
    source.Play();
    // 1.5 s of game time, three times the length of the clip.
    for (int i = 0; i < 90; ++i) scene.RunFrame(1.0f / 60);
    EXPECT_TRUE(source.IsPlaying());
    obj.SetActive(false);
    EXPECT_FALSE(source.IsPlaying()) << "a disabled source stops";
}

// A source with nothing to play still counts as playing until the mixer next looks at it. No audio
// system is installed in this scene, so the test pumps the shared mixer itself, and a single frame
// is enough.
TEST(AudioSourceTest, SourceWithoutClipIsFreeAfterTheNextMix) {
    Scene scene;
    auto& source = scene.CreateObject("Silent").AddComponent<AudioSource>();
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    AudioMixer::Instance().Pump(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(Clips, TheGamesSoundsLoadByResourcePath) {
    // Without the environment variable the path is relative, so the test then has to run from the
    // directory that holds data.
    Resources::SetRoot(std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data");
    for (const char* name : {"panel_show", "panel_hide", "kick", "hit", "charge", "win", "fail", "button_click"}) {
        auto clip = AssetCache<AudioClip>::Get(std::string("sounds/") + name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->SampleRate(), 44100) << name;
        EXPECT_GT(clip->Duration(), 0.02) << name;
        EXPECT_LT(clip->Duration(), 2.0) << name;
    }
}

TEST(Clips, BadFilesGiveOneLineErrorsNamingTheFile) {
    // Builds a small WAV file in memory. With data, the RIFF size is 40: 4 for "WAVE", 24 for the
    // format chunk, 8 for the data header and 4 for the samples. Numbers are copied in the
    // machine's own byte order, which matches the format's on a little-endian machine.
    auto wav = [](uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, bool withData) {
        std::vector<uint8_t> b;
        auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        auto u32 = [&](uint32_t v) { put(&v, 4); };
        auto u16 = [&](uint16_t v) { put(&v, 2); };
        put("RIFF", 4); u32(36 + (withData ? 4 : 0)); put("WAVE", 4);
        put("fmt ", 4); u32(16); u16(format); u16(channels); u32(rate); u32(rate * channels * bits / 8);
        u16(channels * bits / 8); u16(bits);
        if (withData) { put("data", 4); u32(4); u32(0); }
        return b;
    };
    struct Case { std::vector<uint8_t> bytes; const char* expected; };
    // Format 3 in the second row is floating-point samples, where 1 is PCM. The last row has a
    // valid format chunk and nothing after it.
    const Case cases[] = {
        {{'n', 'o', 'p', 'e'}, "not a WAV file"},
        {wav(3, 1, 44100, 32, true), "16-bit PCM"},
        {wav(1, 6, 44100, 16, true), "channel count 6"},
        {wav(1, 1, 1000, 16, true), "sample rate 1000"},
        {wav(1, 1, 44100, 16, false), "no \"data\" chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AudioClip::FromWav(c.bytes, "sounds/bad.wav", error), nullptr);
        EXPECT_NE(error.find("sounds/bad.wav: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    // The four data bytes are two channels of two bytes each, which makes one frame.
    auto ok = AudioClip::FromWav(wav(1, 2, 48000, 16, true), "ok.wav", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->Frames(), 1);
}

// The dummy driver stands in for a sound card on machines without one.
TEST(Device, DummyDriverOpensAndCloses) {
    // The last argument replaces a value that is already set. This has to come before the device
    // is opened, because SDL picks its driver when audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioMixer mixer(48000);
    std::string error;
    ASSERT_TRUE(mixer.OpenDevice(error)) << error;
    EXPECT_TRUE(mixer.DeviceOpen());
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.DeviceOpen());
}
