#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"

namespace Dravik {

AudioMixer& AudioMixer::Instance() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::~AudioMixer() { CloseDevice(); }

void AudioMixer::SetSampleRate(int rate) {
    std::lock_guard lock(mutex_);
    if (device_ || rate <= 0 || rate == rate_) return;
    for (AudioVoice* v : voices_) v->position = v->position / static_cast<uint64_t>(rate_) * static_cast<uint64_t>(rate);
    rate_ = rate;
}

void AudioMixer::Add(AudioVoice* voice) {
    std::lock_guard lock(mutex_);
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void AudioMixer::Remove(AudioVoice* voice) {
    std::lock_guard lock(mutex_);
    std::erase(voices_, voice);
}

void AudioMixer::Mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    MixLocked(out, frames);
}

void AudioMixer::SetMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

bool AudioMixer::Muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

void AudioMixer::SetHeld(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
}

bool AudioMixer::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void AudioMixer::MixLocked(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    if (held_) return;
    if (muted_) {
        AdvanceLocked(frames); // the same voice positions as a heard mix, in silence
        return;
    }
    const uint64_t rate = static_cast<uint64_t>(rate_);
    for (AudioVoice* v : voices_) {
        if (!v->playing) continue;
        if (!v->clip || v->clip->Frames() == 0) {
            v->playing = false; // a source without a clip plays nothing and is free again
            continue;
        }
        const AudioClip& clip = *v->clip;
        const uint64_t step = static_cast<uint64_t>(clip.SampleRate());
        const uint64_t end = static_cast<uint64_t>(clip.Frames()) * rate;
        const int64_t last = clip.Frames() - 1;
        for (int i = 0; i < frames; ++i) {
            if (v->position >= end) {
                if (!v->loop) {
                    v->playing = false;
                    break;
                }
                v->position -= end;
            }
            int64_t frame = static_cast<int64_t>(v->position / rate);
            float t = static_cast<float>(v->position % rate) / static_cast<float>(rate);
            int64_t next = frame < last ? frame + 1 : (v->loop ? 0 : last);
            for (int ch = 0; ch < 2; ++ch) {
                float a = clip.Sample(frame, ch), b = clip.Sample(next, ch);
                out[2 * i + ch] += (a + (b - a) * t) * v->volume;
            }
            v->position += step;
        }
        // A sound that reached its end on the last frame stops now, not one call later.
        if (v->playing && !v->loop && v->position >= end) v->playing = false;
    }
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Pump(int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    if (held_) return;
    AdvanceLocked(frames);
}

// Where MixLocked leaves every voice after `frames` frames, worked out without sampling:
// nobody listens to a pumped mix.
void AudioMixer::AdvanceLocked(int frames) {
    const uint64_t rate = static_cast<uint64_t>(rate_);
    const uint64_t n = static_cast<uint64_t>(frames);
    for (AudioVoice* v : voices_) {
        if (!v->playing) continue;
        if (!v->clip || v->clip->Frames() == 0) {
            v->playing = false;
            continue;
        }
        const uint64_t step = static_cast<uint64_t>(v->clip->SampleRate());
        const uint64_t end = static_cast<uint64_t>(v->clip->Frames()) * rate;
        uint64_t& p = v->position;
        if (!v->loop) {
            // The mix stops at the first frame that starts at or past the end.
            if (p >= end) {
                v->playing = false;
            } else if (step == 0) {
                // never reaches the end
            } else {
                const uint64_t toEnd = (end - p + step - 1) / step; // frames until p >= end
                if (toEnd <= n) {
                    p += toEnd * step;
                    v->playing = false;
                } else {
                    p += n * step;
                }
            }
            continue;
        }
        // Looping: each frame first wraps once if at or past the end, then moves on a
        // step. While the position stays below end + step (as the mix keeps it), the
        // frame's start after wrapping is (p + k * step) mod end.
        if (step > 0 && step <= end && p < end + step) {
            const uint64_t lastStart = (p + (n - 1) * step) % end;
            p = lastStart + step;
        } else {
            for (uint64_t i = 0; i < n; ++i) {
                if (p >= end) p -= end;
                p += step;
            }
        }
    }
}

void AudioMixer::PumpSeconds(double seconds) {
    if (device_ || seconds <= 0) return;
    pending_ += seconds * rate_;
    double whole = std::floor(pending_ + 1e-6); // float frame times like 1/60 s land on whole frames
    pending_ = std::max(0.0, pending_ - whole);
    Pump(static_cast<int>(whole));
}

void AudioMixer::Callback(void* self, uint8_t* stream, int bytes) {
    auto* mixer = static_cast<AudioMixer*>(self);
    mixer->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

bool AudioMixer::OpenDevice(std::string& error) {
    if (device_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("audio: cannot start SDL audio: ") + SDL_GetError();
            return false;
        }
        sdlStarted_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioMixer::Callback;
    want.userdata = this;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        error = std::string("audio: cannot open an output device: ") + SDL_GetError();
        if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
        return false;
    }
    SetSampleRate(have.freq);
    device_ = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioMixer::CloseDevice() {
    if (device_) {
        SDL_CloseAudioDevice(device_); // waits for the callback to return
        device_ = 0;
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
    }
}

} // namespace Dravik
