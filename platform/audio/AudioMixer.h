// The float mixer: sums every playing voice into stereo frames and clamps to [-1, 1].
// Two ways to drive it: with a device open, SDL's audio thread pulls frames through the
// callback; without one (headless runs, CI, tests) the frame loop pumps it by game time
// (AudioSystem, or Mix/Pump by hand), so a sound ends exactly after its duration of
// mixed frames and a run is reproducible. One mixer for the process; audio sources
// register their voices with it. The mutex is only for the device thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravik {

class AudioClip;

// One playing sound. Owned by an AudioSource; read and written under the mixer's lock.
struct AudioVoice {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playing = false;
    // Position in clip frames times the mixer rate: exact integer steps for any pair of
    // rates, so a clip of N frames ends after exactly N * mixerRate / clipRate frames.
    uint64_t position = 0;
};

class AudioMixer {
public:
    static constexpr int kDefaultRate = 48000;
    static AudioMixer& Instance();

    explicit AudioMixer(int sampleRate = kDefaultRate) : rate_(sampleRate) {}
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int SampleRate() const { return rate_; }
    // Changes the output rate (only while no device is open); voices keep their place.
    void SetSampleRate(int rate);

    void Add(AudioVoice* voice);
    void Remove(AudioVoice* voice);

    // Mixes `frames` stereo frames (interleaved L, R) into `out`, advancing every voice.
    void Mix(float* out, int frames);
    // Advances playback by `frames` without keeping the output (headless runs).
    void Pump(int frames);
    // Seconds of game time -> frames to pump, keeping the fraction for the next call.
    void PumpSeconds(double seconds);

    // Opens an SDL output device (the dummy driver when SDL_AUDIODRIVER=dummy). While it
    // is open the device pulls frames and PumpSeconds does nothing.
    bool OpenDevice(std::string& error);
    void CloseDevice();
    bool DeviceOpen() const { return device_ != 0; }

    // Muted: every voice plays on as before but nothing is heard (the player's sound
    // switch). Applies to every source from the next mixed frame on.
    void SetMuted(bool muted);
    bool Muted() const;
    // Held: nothing is heard and no voice moves on, so every sound resumes where it
    // stopped (the game holds while its window is away). Pumping does nothing either.
    void SetHeld(bool held);
    bool Held() const;

    std::mutex& Lock() { return mutex_; }

private:
    static void Callback(void* self, uint8_t* stream, int bytes);
    void MixLocked(float* out, int frames);
    void AdvanceLocked(int frames);

    int rate_;
    mutable std::mutex mutex_;
    std::vector<AudioVoice*> voices_;
    double pending_ = 0; // fraction of a frame carried between pumps
    bool muted_ = false;
    bool held_ = false;
    uint32_t device_ = 0;
    bool sdlStarted_ = false;
};

} // namespace Dravik
