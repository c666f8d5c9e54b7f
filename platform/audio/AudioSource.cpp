/*
 * Keeps one mixer voice in step with a source's settings. The voice is registered for the source's
 * whole life, and its fields are written under the mixer's lock, since the mixing side may read
 * them from another thread.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

namespace Dravik {

AudioSource::AudioSource() : mixer_(AudioMixer::Instance()) { mixer_.Add(&voice_); }

// The mixer holds a raw pointer to voice_, so it must let go before the member is destroyed.
AudioSource::~AudioSource() { mixer_.Remove(&voice_); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> c) {
    std::lock_guard lock(mixer_.Lock());
    set_ = std::move(c);
    voice_.playing = false;
    voice_.clip = set_;
}

std::shared_ptr<const AudioClip> AudioSource::Clip() const {
    // A clip given to SetClip wins over the asset; SetClip with null falls back to the asset.
    if (set_) return set_;
    return clip.Empty() ? nullptr : clip.Get();
}

void AudioSource::SetVolume(float v) {
    std::lock_guard lock(mixer_.Lock());
    volume = v;
    voice_.volume = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::SetLoop(bool l) {
    std::lock_guard lock(mixer_.Lock());
    loop = l;
    voice_.loop = l;
}

void AudioSource::Play() {
    auto c = Clip(); // may load the asset; outside the lock
    std::lock_guard lock(mixer_.Lock());
    voice_.clip = c;
    // Public fields can be changed without the setters, so they are copied again here. A volume of
    // 1.5 plays at 1.
    voice_.volume = std::clamp(volume, 0.0f, 1.0f);
    voice_.loop = loop;
    voice_.position = 0;
    voice_.playing = true;
}

void AudioSource::Stop() {
    std::lock_guard lock(mixer_.Lock());
    voice_.playing = false;
}

bool AudioSource::IsPlaying() const {
    std::lock_guard lock(mixer_.Lock());
    return voice_.playing;
}

void AudioSource::OnCreate() {
    if (playOnCreate) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace Dravik
