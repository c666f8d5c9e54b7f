// Rotation samples of several bones taken together. A sample that needs mixing is one
// long chain of dependent steps (a division, two sines, the mix, a square root and a
// division again); bone after bone, the processor waits out each chain before it gets
// far into the next. Taken in passes over all the bones of a pose (every sine first,
// then every mix), the chains of different bones run side by side. Each value is the one
// AnimationClip::SampleRotation gives, bit for bit, and is kept as the track's last
// sample the same way.
#pragma once

#include <cstdint>

#include "platform/anim/AnimationClip.h"

namespace Dravik {

class RotationBatch {
public:
    static constexpr int kCapacity = 8;

    // Samples `track` of `clip` at clip time t. Where nothing needs mixing, gives the
    // value in `value` and returns true; otherwise keeps the sample, under `tag`, for
    // Run() and returns false.
    bool Sample(const AnimationClip& clip, const BoneTrack& track, float t, uint32_t& cursor, uint32_t tag,
                pose::Float4& value) {
        Job& job = jobs_[count_];
        if (clip.BeginRotation(track, t, cursor, value, job.mix)) return true;
        job.track = &track;
        job.time = t;
        job.tag = tag;
        ++count_;
        return false;
    }
    bool Full() const { return count_ == kCapacity; }

    // Mixes every sample kept since the last Clear(): Count() of them, each with its
    // Tag(i) and Value(i).
    void Run() {
        using Kind = BoneTrack::RotationStretch::Kind;
        for (int i = 0; i < count_; ++i) {
            Job& job = jobs_[i];
            const bool slerp = job.mix.stretch->kind == Kind::Slerp;
            job.sineFrom = slerp ? job.mix.SineFrom() : 0.0f;
            job.sineTo = slerp ? job.mix.SineTo() : 0.0f;
        }
        for (int i = 0; i < count_; ++i) {
            Job& job = jobs_[i];
            job.value = job.mix.Mixed(job.sineFrom, job.sineTo);
            job.track->rotationSampled = pose::Store(job.value);
            job.track->rotationSampledAt = job.time;
        }
    }
    int Count() const { return count_; }
    uint32_t Tag(int i) const { return jobs_[i].tag; }
    pose::Float4 Value(int i) const { return jobs_[i].value; }
    void Clear() { count_ = 0; }

private:
    // Set by Sample and Run before they are read: nothing to clear for each batch.
    struct Job {
        pose::Float4 value;
        AnimationClip::RotationMix mix;
        float sineFrom, sineTo;
        float time;
        uint32_t tag;
        const BoneTrack* track;
    };
    Job jobs_[kCapacity];
    int count_ = 0;
};

} // namespace Dravik
