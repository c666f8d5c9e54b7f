/*
 * Hands out audio sources from soundPool and trims the list as they fall silent. The static
 * PlaySound goes through Default, so a pool must exist before the first call; GetPool finds or
 * makes the source, then PlaySound sets it up, starts it and tags its entry. OnFrame and both
 * ClearPull overloads drop entries through DestroyPoolItem. AudioPlayData plays through the same
 * pool.
 */
#include "services/ProcessorSoundPool.h"

#include "input/MonoCamera.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

namespace Dravik::Source {

AudioSource* ProcessorSoundPool::PlaySound(const std::shared_ptr<AudioClip>& clip) {
    return PlaySound(clip, 1.0f, PoolLevel::GameLevel, false);
}

AudioSource* ProcessorSoundPool::PlaySound(const std::shared_ptr<AudioClip>& clip, float volume,
                                           PoolLevel poolLevel, bool loop) {
    SoundPoolItem& item = Default->GetPool();
    AudioSource* source = item.audioSource.Get();
    source->SetClip(clip);
    source->SetVolume(volume);
    source->SetLoop(loop);
    source->Play();
    item.poolLevel = poolLevel;
    // Keep this after the last use of item: a listener that plays a sound itself can grow
    // soundPool and leave that reference dangling. The source pointer is unaffected, as it names
    // the component and not the entry.
    if (playListener) playListener(clip.get(), volume, poolLevel);
    return source;
}

ProcessorSoundPool::SoundPoolItem& ProcessorSoundPool::GetPool() {
    // An entry whose source no longer exists is passed over, not refilled; OnFrame ages it like a
    // silent one.
    for (auto& item : soundPool)
        if (item.audioSource && !item.audioSource->IsPlaying()) return item;
    Transform* parent = MonoCamera::Default ? MonoCamera::Default->CameraTransform() : nullptr;
    SceneObject& obj = GetScene().CreateObject(kItemName);
    if (parent) obj.GetTransform().SetParent(parent, true);
    AudioSource& source = obj.AddComponent<AudioSource>();
    soundPool.push_back(SoundPoolItem{Ref<AudioSource>(&source), PoolLevel::GameLevel, 0});
    return soundPool.back();
}

void ProcessorSoundPool::OnFrame() {
    const float realDelta = Time().realDeltaTime;
    for (size_t i = 0; i < soundPool.size();) {
        SoundPoolItem& item = soundPool[i];
        if (item.audioSource && item.audioSource->IsPlaying()) {
            item.idleTime = 0;
            ++i;
            continue;
        }
        item.idleTime += realDelta;
        // The size is read again after each removal: with 8 entries all silent for over 300 s and
        // a minimum of 5, the first three go and five stay.
        if (item.idleTime > static_cast<float>(maxIdleTime) && soundPool.size() > static_cast<size_t>(minPoolSize)) {
            DestroyPoolItem(i); // the next item moves into index i
            continue;
        }
        ++i;
    }
}

void ProcessorSoundPool::DestroyPoolItem(size_t index) {
    if (index >= soundPool.size()) return;
    SoundPoolItem& item = soundPool[index];
    if (AudioSource* source = item.audioSource.Get()) {
        source->Stop();
        GetScene().DestroyImmediate(source->Object());
    }
    item.audioSource = nullptr;
    item.idleTime = 0;
    soundPool.erase(soundPool.begin() + static_cast<std::ptrdiff_t>(index));
}

void ProcessorSoundPool::ClearPull() {
    while (!soundPool.empty()) DestroyPoolItem(0);
}

void ProcessorSoundPool::ClearPull(PoolLevel poolLevel) {
    for (size_t i = 0; i < soundPool.size();) {
        if (soundPool[i].poolLevel == poolLevel) DestroyPoolItem(i);
        else ++i;
    }
}

void ProcessorSoundPool::OnDestroy() {
    // The sources sit on scene objects of their own, so they are destroyed explicitly.
    ClearPull();
    if (Default == this) Default = nullptr;
}

void AudioPlayData::Play(PoolLevel poolLevel) {
    std::shared_ptr<AudioClip> c = clip.Empty() ? nullptr : clip.Get();
    clipSource = ProcessorSoundPool::PlaySound(c, volume, poolLevel, false);
    if (clipSource) clipSource->SetLoop(loop);
}

void AudioPlayData::Stop() {
    if (clipSource) clipSource->Stop();
}

namespace Functions {
TweenHandle DOVolume(AudioSource& audioSource, float endValue, float duration) {
    // The tween holds a Ref because the pool may destroy the source during a fade; the getter then
    // gives 0 and the setter does nothing.
    Ref<AudioSource> ref(&audioSource);
    TweenOptions options;
    options.target = &audioSource;
    return TweenService::Of(audioSource.GetScene())
        .Float([ref] { return ref ? ref->Volume() : 0.0f; },
               [ref](float v) {
                   if (ref) ref->SetVolume(v);
               },
               endValue, duration, std::move(options));
}
} // namespace Functions

} // namespace Dravik::Source
