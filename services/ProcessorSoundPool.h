// The sound pool: plays sounds from reusable audio sources under the game camera. The
// first silent source is reused; a new one is made only when all are busy; sources
// silent for more than maxIdleTime real seconds are destroyed while the pool holds more
// than minPoolSize. Every sound is tagged with a pool level so one kind can be cleared.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/tween/TweenService.h"
#include "services/AudioPlayData.h"

namespace Dravik::Source {

class ProcessorSoundPool : public Component {
    DRAVIK_COMPONENT(ProcessorSoundPool)
public:
    struct SoundPoolItem {
        Ref<AudioSource> audioSource;
        PoolLevel poolLevel = PoolLevel::GameLevel;
        float idleTime = 0; // real seconds since it last played
    };

    static inline ProcessorSoundPool* Default = nullptr;
    static constexpr const char* kItemName = "Sound Pool Item";

    // Told of every sound asked of the pool, after it started (diagnostics and tests
    // follow what played and when); the pool's own rules do not depend on it.
    using PlayListener = std::function<void(const AudioClip* clip, float volume, PoolLevel poolLevel)>;
    static inline PlayListener playListener;

    int maxIdleTime = 300; // seconds
    int minPoolSize = 5;
    std::vector<SoundPoolItem> soundPool;

    ProcessorSoundPool() { soundPool.reserve(20); }

    static AudioSource* PlaySound(const std::shared_ptr<AudioClip>& clip);
    static AudioSource* PlaySound(const std::shared_ptr<AudioClip>& clip, float volume, PoolLevel poolLevel, bool loop);
    SoundPoolItem& GetPool();
    void DestroyPoolItem(size_t index);
    void ClearPull();
    void ClearPull(PoolLevel poolLevel);

    void OnConstruct() override { Default = this; }
    void OnFrame() override;
    void OnDestroy() override;

    static void Describe(Fields<ProcessorSoundPool>& f) {
        f.Add("maxIdleTime", &ProcessorSoundPool::maxIdleTime).Add("minPoolSize", &ProcessorSoundPool::minPoolSize);
    }
};

namespace Functions {
// Animates an audio source's volume from its value at the start to endValue.
TweenHandle DOVolume(AudioSource& audioSource, float endValue, float duration);
} // namespace Functions

} // namespace Dravik::Source
