// A sound loaded once by resource path ("sounds/kick" or "sounds/kick.wav") and kept for
// the application's life. Files are RIFF WAV, 16-bit PCM, mono or stereo, at any rate
// from 8 kHz to 192 kHz: the mixer resamples to its own rate while it plays, so the
// game's 44.1 kHz files and 48 kHz devices mix together. Samples are held as floats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravik {

class AudioClip {
public:
    // Asset loader (see Asset.h): a bad file fails with the file and what was expected.
    static std::shared_ptr<AudioClip> LoadAsset(const std::string& path, std::string& error);
    // Parses WAV bytes; `name` is used in error messages.
    static std::shared_ptr<AudioClip> FromWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error);
    // A clip made in code: interleaved samples in [-1, 1].
    static std::shared_ptr<AudioClip> FromSamples(std::vector<float> samples, int channels, int sampleRate, std::string name = "");

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    int64_t Frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
    double Duration() const { return static_cast<double>(Frames()) / sampleRate_; } // seconds
    // Sample of one channel at a frame; mono clips answer the same for both channels.
    float Sample(int64_t frame, int channel) const {
        return samples_[static_cast<size_t>(frame * channels_ + (channels_ == 1 ? 0 : channel))];
    }

private:
    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::vector<float> samples_;
};

} // namespace Dravik
