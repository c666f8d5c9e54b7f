// A component that plays one clip at a time through the process mixer: clip, volume,
// loop, Play, Stop and whether it is playing. Disabling or destroying it stops the sound.
// No spatial settings: every source is heard at its volume wherever it is.
#pragma once

#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class AudioSource : public Component {
    DRAVIK_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    Asset<AudioClip> clip;  // resource path, e.g. "sounds/kick"
    float volume = 1;       // 0..1, multiplied into the clip's samples
    bool loop = false;
    bool playOnCreate = false;

    static void Describe(Fields<AudioSource>& f) {
        f.Add("clip", &AudioSource::clip).Add("volume", &AudioSource::volume).Add("loop", &AudioSource::loop)
            .Add("playOnCreate", &AudioSource::playOnCreate);
    }

    // The clip to play next; setting one stops the current sound.
    void SetClip(std::shared_ptr<const AudioClip> c);
    std::shared_ptr<const AudioClip> Clip() const;
    float Volume() const { return volume; }
    void SetVolume(float v);
    bool Loop() const { return loop; }
    void SetLoop(bool l);

    // Starts the clip from its beginning (restarts it when already playing). A source
    // without a clip plays nothing and is not playing from the next mix on.
    void Play();
    void Stop();
    bool IsPlaying() const;

    void OnCreate() override;
    void OnDisable() override;

private:
    void SyncLocked();
    AudioMixer& mixer_;
    AudioVoice voice_;
    std::shared_ptr<const AudioClip> set_; // chosen with SetClip; otherwise the asset
};

} // namespace Dravik
