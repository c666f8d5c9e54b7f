// A sound as settings and panels describe it: the clip, whether it loops, its volume,
// and the pooled source that played it last (borrowed from the sound pool, not owned).
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Reflect.h"

namespace Dravik::Source {

enum class PoolLevel { GameLevel = 0, Global = 1 };

struct AudioPlayData {
    Asset<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    Ref<AudioSource> clipSource;

    // Plays through the pool, then sets looping (playback has already started).
    void Play(PoolLevel poolLevel);
    // Stops the source of the last Play, even if the pool has handed it to another sound.
    void Stop();

    static void Describe(Fields<AudioPlayData>& f) {
        f.Add("clip", &AudioPlayData::clip).Add("loop", &AudioPlayData::loop).Add("volume", &AudioPlayData::volume);
    }
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::PoolLevel, {"GameLevel", Dravik::Source::PoolLevel::GameLevel},
            {"Global", Dravik::Source::PoolLevel::Global})
