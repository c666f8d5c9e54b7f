// An animation clip: keyframed local rotations (Euler degrees in the file) and local
// positions of named bones over a duration, looping or held at the end. Clips are data
// files under data/anims/ loaded by resource path through Asset<AnimationClip>; the
// animation player samples them. A clip never changes once loaded (sampling remembers
// its last samples, which changes no value; clips are sampled on the game thread).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"

namespace Dravik {

enum class ClipInterpolation { Smooth, Linear };

struct BoneTrack {
    struct RotationKey {
        float time;
        Quat value;
    };
    struct PositionKey {
        float time;
        Vec3 value;
    };
    // What sampling one stretch between two rotation keys needs, worked out once when
    // the clip loads so a frame does not repeat it: the far key turned onto the near
    // key's side of the sphere and the angle between them. A stretch whose two keys are
    // the same holds one value.
    struct RotationSpan {
        enum class Kind : uint8_t { Hold, Lerp, Slerp };
        Kind kind = Kind::Hold;
        Quat from, to;        // Hold: `from` is the (normalized) value held
        float theta = 0;      // Slerp: angle between from and to
        float sinTheta = 1;   // Slerp: its sine
    };
    // The last sample of each channel and its time. Every player that plays this clip
    // in step with another (characters that started together) reads the same samples;
    // a sample depends on nothing but the time, so it is kept for the next one asking.
    // First in the track, together, as they are what a frame mostly reads.
    mutable float rotationSampledAt = std::numeric_limits<float>::quiet_NaN();
    mutable float positionSampledAt = std::numeric_limits<float>::quiet_NaN();
    mutable Quat rotationSampled;
    mutable Vec3 positionSampled;
    std::string bone;
    std::vector<RotationKey> rotation; // empty: the clip leaves the bone's rotation alone
    std::vector<PositionKey> position; // empty: the clip leaves the bone's position alone
    std::vector<RotationSpan> rotationSpans; // one per pair of neighbouring rotation keys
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
    float LocalTime(float elapsed) const;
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
        if (t == track.rotationSampledAt) return track.rotationSampled;
        return SampleRotationKeys(track, t, cursor);
    }
    Vec3 SamplePosition(const BoneTrack& track, float t, uint32_t& cursor) const {
        if (t == track.positionSampledAt) return track.positionSampled;
        return SamplePositionKeys(track, t, cursor);
    }

private:
    Quat SampleRotationKeys(const BoneTrack& track, float t, uint32_t& cursor) const;
    Vec3 SamplePositionKeys(const BoneTrack& track, float t, uint32_t& cursor) const;
    float Blend(float s) const { return interpolation_ == ClipInterpolation::Smooth ? s * s * (3 - 2 * s) : s; }
    std::string name_;
    std::string path_;
    float duration_ = 1;
    bool loop_ = false;
    ClipInterpolation interpolation_ = ClipInterpolation::Smooth;
    std::vector<BoneTrack> tracks_;
};

} // namespace Dravik
