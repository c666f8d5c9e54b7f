// An animation clip: keyframed local rotations (Euler degrees in the file) and local
// positions of named bones over a duration, looping or held at the end. Clips are data
// files under data/anims/ loaded by resource path through Asset<AnimationClip>; the
// animation player samples them. A clip never changes once loaded (sampling remembers
// its last samples, which changes no value; clips are sampled on the game thread).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/PoseMath.h"
#include "platform/core/Math.h"
#include "platform/data/Reflect.h"

namespace Dravik {

enum class ClipInterpolation { Smooth, Linear };

// A track's data is laid out for the frame's reads: each channel's last sample, key
// range and stretches (what a sample mostly reads) share one cache line, the names and
// keys come after, and a rotation stretch fills one line of its own.
struct alignas(64) BoneTrack {
    struct RotationKey {
        float time;
        Quat value;
    };
    struct PositionKey {
        float time;
        Vec3 value;
    };
    // What sampling one stretch between two neighbouring keys needs, worked out once when
    // the clip loads so a frame does not repeat it: the two key times and the time
    // between them; for a rotation the far key turned onto the near key's side of the
    // sphere and the angle between them, for a position the step from one key to the
    // next. A stretch whose two rotations are the same holds one value.
    struct alignas(64) RotationStretch {
        enum class Kind : uint8_t { Hold, Lerp, Slerp };
        float start = 0, end = 0, length = 0; // key times; end - start
        Kind kind = Kind::Hold;
        float theta = 0;    // Slerp: angle between from and to
        float sinTheta = 1; // Slerp: its sine
        Quat from;          // Hold: the (normalized) value held
        Quat to;            // Slerp: the far key; Lerp: the far key minus `from`
    };
    struct PositionStretch {
        float start = 0, end = 0, length = 0; // key times; end - start
        Vec3 from;
        Vec3 step; // to - from
    };
    // The last sample of each channel and its time. Every player that plays this clip
    // in step with another (characters that started together) reads the same samples;
    // a sample depends on nothing but the time, so it is kept for the next one asking.
    mutable float rotationSampledAt = std::numeric_limits<float>::quiet_NaN();
    mutable Quat rotationSampled;
    float rotationFirst = 0, rotationLast = 0;      // times of the first and last keys
    std::vector<RotationStretch> rotationStretches; // one per pair of neighbouring keys

    alignas(64) mutable float positionSampledAt = std::numeric_limits<float>::quiet_NaN();
    mutable Vec3 positionSampled;
    float positionFirst = 0, positionLast = 0;
    std::vector<PositionStretch> positionStretches;

    alignas(64) std::string bone;
    std::vector<RotationKey> rotation; // empty: the clip leaves the bone's rotation alone
    std::vector<PositionKey> position; // empty: the clip leaves the bone's position alone
};

class AnimationClip {
public:
    // File layout:
    //   { "name": "run", "duration": 0.6, "loop": true, "interpolation": "smooth",
    //     "bones": { "LegL": { "rotation": [[0, [30, 0, 0]], [0.3, [-30, 0, 0]], ...],
    //                          "position": [[0, [0, 0.9, 0]], ...] } } }
    // Times are seconds from 0 to duration and must not decrease. "name" defaults to the
    // file name without folder and extension.
    static std::shared_ptr<AnimationClip> LoadAsset(const std::string& path, std::string& error);
    // The same from parsed JSON; `label` names the source in errors. Throws DataError.
    static std::shared_ptr<AnimationClip> FromJson(const Json& j, const std::string& label);

    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    float Duration() const { return duration_; } // seconds
    bool Loops() const { return loop_; }
    const std::vector<BoneTrack>& Tracks() const { return tracks_; }

    // The clip's own time for an elapsed time: wrapped for a loop, held at the end otherwise.
    float LocalTime(float elapsed) const {
        if (elapsed <= 0) return 0;
        if (loop_) {
            if (elapsed <= unwrapped_) return elapsed; // what the wrap below gives for it
            float t = Repeat(elapsed, duration_);
            return t >= duration_ ? 0.0f : t;
        }
        return std::min(elapsed, duration_);
    }
    // Samples one track at clip time `t` (already mapped by LocalTime).
    Quat SampleRotation(const BoneTrack& track, float t) const {
        uint32_t cursor = 0;
        return SampleRotation(track, t, cursor);
    }
    Vec3 SamplePosition(const BoneTrack& track, float t) const {
        uint32_t cursor = 0;
        return SamplePosition(track, t, cursor);
    }
    // The same, starting the key search at `cursor`, the stretch the caller found last
    // time, and leaving the one found now there. Time mostly moves on a little between
    // samples, so the search is usually one comparison. Any cursor gives the same value.
    // The track's last sample is asked first: a time it was taken at lies strictly between
    // the first and last keys, so it is the value the keys would give again.
    Quat SampleRotation(const BoneTrack& track, float t, uint32_t& cursor) const {
        return pose::Store(SampleRotation4(track, t, cursor));
    }
    Vec3 SamplePosition(const BoneTrack& track, float t, uint32_t& cursor) const {
        if (t == track.positionSampledAt) return track.positionSampled;
        return SamplePositionKeys(track, t, cursor);
    }

    // The same as SampleRotation, as a vector of x, y, z, w (what a pose works on).
    pose::Float4 SampleRotation4(const BoneTrack& track, float t, uint32_t& cursor) const {
        pose::Float4 value;
        RotationMix mix;
        if (BeginRotation(track, t, cursor, value, mix)) return value;
        value = mix.Mixed();
        track.rotationSampled = pose::Store(value);
        track.rotationSampledAt = t;
        return value;
    }

    // A rotation sample in two halves, for callers that take several together (see
    // RotationBatch). The first half gives the value at once where it needs no mixing (the
    // track's last sample, a time outside the keys, a held stretch) and returns true;
    // otherwise it leaves the stretch and the fraction to mix it at in `mix`, whose
    // Mixed() is the sample (and is to be kept as the track's last one, taken at t).
    // Set by BeginRotation when it returns false (nothing to clear before).
    struct RotationMix {
        const BoneTrack::RotationStretch* stretch;
        float fraction; // 0..1, blended
        // The sines Mixed() needs for a Slerp stretch, worked out apart from the rest.
        float SineFrom() const { return std::sin((1 - fraction) * stretch->theta); }
        float SineTo() const { return std::sin(fraction * stretch->theta); }
        pose::Float4 Mixed(float sineFrom, float sineTo) const;
        pose::Float4 Mixed() const {
            bool slerp = stretch->kind == BoneTrack::RotationStretch::Kind::Slerp;
            return slerp ? Mixed(SineFrom(), SineTo()) : Mixed(0, 0);
        }
    };
    bool BeginRotation(const BoneTrack& track, float t, uint32_t& cursor, pose::Float4& value, RotationMix& mix) const;

private:
    // Sampling is inline: a pose asks for every bone every frame.
    Vec3 SamplePositionKeys(const BoneTrack& track, float t, uint32_t& cursor) const;
    float Blend(float s) const { return interpolation_ == ClipInterpolation::Smooth ? s * s * (3 - 2 * s) : s; }
    // What a frame reads first, together.
    float duration_ = 1;
    // The latest time from which Repeat(time, duration) is the time itself: up to just
    // short of the duration, where time / duration rounds to 1 and the wrap gives 0.
    float unwrapped_ = 0;
    bool loop_ = false;
    ClipInterpolation interpolation_ = ClipInterpolation::Smooth;
    std::vector<BoneTrack> tracks_;
    std::string name_;
    std::string path_;
};

namespace clip_detail {

// Index of the stretch holding t (front < t < back), found by walking on from the
// cursor, or from the first when t went back (a loop wrapped).
template <class Stretch>
inline size_t StretchOf(const std::vector<Stretch>& stretches, float t, uint32_t& cursor) {
    const Stretch* s = stretches.data();
    size_t i = cursor < stretches.size() ? cursor : 0;
    if (!(s[i].start <= t)) i = 0;
    while (s[i].end <= t) ++i; // stops: the last stretch ends later than t
    cursor = static_cast<uint32_t>(i);
    return i;
}

} // namespace clip_detail

inline bool AnimationClip::BeginRotation(const BoneTrack& track, float t, uint32_t& cursor, pose::Float4& value,
                                        RotationMix& mix) const {
    if (t == track.rotationSampledAt) {
        value = pose::Load(track.rotationSampled);
        return true;
    }
    if (t <= track.rotationFirst) {
        value = pose::Load(track.rotation.front().value);
        return true;
    }
    if (t >= track.rotationLast) {
        value = pose::Load(track.rotation.back().value);
        return true;
    }
    const BoneTrack::RotationStretch& st = track.rotationStretches[clip_detail::StretchOf(track.rotationStretches, t, cursor)];
    if (st.kind == BoneTrack::RotationStretch::Kind::Hold) {
        value = pose::Load(st.from);
        return true;
    }
    mix.stretch = &st;
    mix.fraction = Clamp01(Blend(st.length > 0 ? (t - st.start) / st.length : 1.0f));
    return false;
}

inline pose::Float4 AnimationClip::RotationMix::Mixed(float sineFrom, float sineTo) const {
    const BoneTrack::RotationStretch& st = *stretch;
    if (st.kind == BoneTrack::RotationStretch::Kind::Lerp) return pose::Normalized(pose::Load(st.from) + pose::Load(st.to) * fraction);
    // What Quat::Slerp does past its checks, with the angle and its sine from the load.
    float wa = sineFrom / st.sinTheta, wb = sineTo / st.sinTheta;
    return pose::Normalized(pose::Load(st.from) * wa + pose::Load(st.to) * wb);
}

inline Vec3 AnimationClip::SamplePositionKeys(const BoneTrack& track, float t, uint32_t& cursor) const {
    if (t <= track.positionFirst) return track.position.front().value;
    if (t >= track.positionLast) return track.position.back().value;
    const BoneTrack::PositionStretch& st = track.positionStretches[clip_detail::StretchOf(track.positionStretches, t, cursor)];
    track.positionSampled = st.from + st.step * Blend(st.length > 0 ? (t - st.start) / st.length : 1.0f);
    track.positionSampledAt = t;
    return track.positionSampled;
}

} // namespace Dravik
