/*
 * Turns 16-bit PCM WAV bytes, or samples made in code, into clips of interleaved floats. LoadAsset
 * reads the file and passes its bytes to FromWav, which walks the chunks, checks the format and
 * hands the converted samples to FromSamples. Load failures come back as null with a text in
 * error.
 */
#include "platform/audio/AudioClip.h"

#include <cstring>
#include <filesystem>

#include "platform/data/Resources.h"

namespace Dravik {

namespace {
// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
} // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels, int sampleRate, std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->channels_ = channels < 1 ? 1 : (channels > 2 ? 2 : channels);
    clip->sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
    // Drops an incomplete last frame, so the sample count stays a multiple of the channels: 5
    // stereo samples become 4.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(clip->channels_));
    clip->samples_ = std::move(samples);
    clip->name_ = std::move(name);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        error = name + ": " + what;
        return nullptr;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file (expected a RIFF/WAVE header)");
    int channels = 0, rate = 0, bits = 0, format = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        size_t size = U32(chunk + 4);
        size_t body = at + 8;
        if (size > bytes.size() - body) size = bytes.size() - body; // a truncated last chunk
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = static_cast<int>(U32(chunk + 12));
            bits = U16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size;
        }
        // Chunk bodies are padded to an even length, so a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    // Judged only after the walk, so the chunks may come in either order.
    if (format == 0) return fail("no \"fmt \" chunk");
    if (format != 1 || bits != 16) return fail("unsupported sample format (expected 16-bit PCM)");
    if (channels != 1 && channels != 2) return fail("unsupported channel count " + std::to_string(channels) + " (expected 1 or 2)");
    if (rate < 8000 || rate > 192000) return fail("unsupported sample rate " + std::to_string(rate) + " (expected 8000..192000 Hz)");
    if (!data) return fail("no \"data\" chunk");
    size_t count = dataSize / 2;
    count -= count % static_cast<size_t>(channels);
    std::vector<float> samples(count);
    // The int16_t cast restores the sign; dividing by 32768 maps -32768 to -1 and 32767 to just
    // under 1.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(U16(data + 2 * i)) / 32768.0f;
    return FromSamples(std::move(samples), channels, rate, name);
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    std::filesystem::path file;
    if (!Resources::ReadBytes(path, ".wav", ResourceLimits::kSound, bytes, error, &file)) {
        error = "audio clip: " + error;
        return nullptr;
    }
    // The path ReadBytes gives back, not the one asked for, becomes the clip's name and prefixes
    // parse errors.
    return FromWav(bytes, file.string(), error);
}

} // namespace Dravik
