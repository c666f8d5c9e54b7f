/*
 * Turns the JSON of a clip into an AnimationClip whose tracks are ready to be sampled every frame.
 * LoadAsset reads the resource and passes the JSON to FromJson, which takes the clip's own
 * settings first and the bones after, since key times are checked against the duration. ReadKeys
 * fills each channel's keys, and PrepareStretches then works out for each pair of neighbours what
 * the samplers in the header need. Bad data ends the load with a DataError, which FromJson lets
 * through and LoadAsset turns into an error text and a null pointer.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"

namespace Dravik {

namespace {

// The stretches of a track, set up to give what Quat::Slerp and Vec3::LerpUnclamped
// give for the same keys and fraction, bit for bit, without Slerp's per-call acos and
// sin of the angle.
void PrepareStretches(BoneTrack& track) {
    using Stretch = BoneTrack::RotationStretch;
    track.rotationStretches.clear();
    // A track of n keys gets n - 1 stretches; testing i + 1 against the size keeps an empty track
    // from wrapping size() - 1 round to a huge number. One key gives no stretch, but its first and
    // last times are then equal, so the samplers answer from the key itself.
    for (size_t i = 0; i + 1 < track.rotation.size(); ++i) {
        Quat a = track.rotation[i].value, b = track.rotation[i + 1].value;
        Stretch st;
        st.start = track.rotation[i].time;
        st.end = track.rotation[i + 1].time;
        st.length = st.end - st.start;
        float d = Quat::Dot(a, b);
        if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && d > 0.9995f) {
            st.kind = Stretch::Kind::Hold;
            st.from = Quat::Slerp(a, b, 0); // the same for every fraction
        } else {
            // A quaternion and its negative are the same rotation, so a negative dot is turned
            // round to blend the short way: -0.8 becomes 0.8, an angle of about 37 degrees instead
            // of 143.
            if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
            st.from = a;
            st.to = b;
            // Above 0.9995 the angle is under about 1.8 degrees and its sine is close to zero, a
            // poor divisor for Mixed(). Such pairs are blended straight, with the difference kept
            // in place of the far key. This also keeps a dot that rounding pushed above 1 away
            // from acos, which would give NaN.
            if (d > 0.9995f) {
                st.kind = Stretch::Kind::Lerp;
                st.to = {b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
            } else {
                st.kind = Stretch::Kind::Slerp;
                st.theta = std::acos(d);
                st.sinTheta = std::sin(st.theta);
            }
        }
        track.rotationStretches.push_back(st);
    }
    if (!track.rotation.empty()) {
        track.rotationFirst = track.rotation.front().time;
        track.rotationLast = track.rotation.back().time;
    }
    track.positionStretches.clear();
    for (size_t i = 0; i + 1 < track.position.size(); ++i) {
        BoneTrack::PositionStretch st;
        st.start = track.position[i].time;
        st.end = track.position[i + 1].time;
        st.length = st.end - st.start;
        st.from = track.position[i].value;
        st.step = track.position[i + 1].value - st.from;
        track.positionStretches.push_back(st);
    }
    if (!track.position.empty()) {
        track.positionFirst = track.position.front().time;
        track.positionLast = track.position.back().time;
    }
}

// The latest time t below `duration` whose t / duration rounds below 1, so that
// Repeat(t, duration) wraps nothing off and gives t; every earlier positive time does the
// same, as the rounded quotient never falls when t grows.
float UnwrappedUntil(float duration) {
    if (!std::isfinite(duration)) return 0; // nothing to keep: the wrap itself gives NaN
    // For a duration of 1 the first quotient is exactly 1, so the loop steps down once, to the
    // float just below 1, and ends there.
    float t = duration;
    while (t > 0 && !(t / duration < 1.0f)) t = std::nextafter(t, 0.0f);
    return t;
}

template <class Value, class Key>
void ReadKeys(const Json& j, std::vector<Key>& out, float duration, ReadContext& ctx, bool euler) {
    const char* expected = "a list of keys [time, [x, y, z]]";
    if (!j.is_array() || j.empty()) ctx.Fail(expected, j);
    std::string base = ctx.field;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        ctx.field = base + "[" + std::to_string(i) + "]";
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) ctx.Fail("a key [time, [x, y, z]]", k);
        float time = ReadDataFloat(k[0], ctx, "a key time");
        // The small margin lets through an end key that rounding put just past the duration: with
        // 0.6, a time of 0.600005 passes and 0.61 fails.
        if (time < 0 || time > duration + 1e-5f) ctx.Fail("a key time from 0 to the clip's duration", k[0]);
        // Equal times are allowed and make a jump: the stretch between them has length 0, and
        // StretchOf steps over it to the next one.
        if (!out.empty() && time < out.back().time) ctx.Fail("key times that do not decrease", k[0]);
        Vec3 v;
        FieldCodec<Vec3>::Read(k[1], v, ctx);
        if constexpr (std::is_same_v<Value, Quat>) out.push_back({time, euler ? Quat::Euler(v) : Quat::Identity()});
        else out.push_back({time, v});
    }
    ctx.field = base;
}

} // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& j, const std::string& label) {
    ReadContext ctx;
    ctx.file = label;
    if (!j.is_object()) ctx.Fail("a clip {\"duration\", \"loop\", \"bones\"}", j);
    auto clip = std::make_shared<AnimationClip>();
    clip->path_ = label;
    clip->name_ = std::filesystem::path(label).stem().string();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        ctx.field = key;
        if (key == "name") FieldCodec<std::string>::Read(*it, clip->name_, ctx);
        else if (key == "duration") FieldCodec<float>::Read(*it, clip->duration_, ctx);
        else if (key == "loop") FieldCodec<bool>::Read(*it, clip->loop_, ctx);
        else if (key == "interpolation") {
            std::string mode;
            FieldCodec<std::string>::Read(*it, mode, ctx);
            if (mode == "smooth") clip->interpolation_ = ClipInterpolation::Smooth;
            else if (mode == "linear") clip->interpolation_ = ClipInterpolation::Linear;
            else ctx.Fail("\"smooth\" or \"linear\"", *it);
        } else if (key != "bones") {
            ctx.Fail("unknown key; expected name, duration, loop, interpolation or bones");
        }
    }
    ctx.field = "duration";
    // Written as a negated test so that NaN fails too. A clip without the key keeps the default of
    // 1 second and passes.
    if (!(clip->duration_ > 0)) ctx.Fail("a duration in seconds greater than 0", j.value("duration", Json()));
    clip->unwrapped_ = UnwrappedUntil(clip->duration_);
    auto bones = j.find("bones");
    ctx.field = "bones";
    if (bones == j.end() || !bones->is_object() || bones->empty())
        ctx.Fail("\"bones\": an object of bone names with rotation and/or position keys", bones == j.end() ? Json() : *bones);
    for (auto it = bones->begin(); it != bones->end(); ++it) {
        BoneTrack track;
        track.bone = it.key();
        std::string where = "bones." + it.key();
        ctx.field = where;
        if (!it->is_object()) ctx.Fail("{\"rotation\": [...], \"position\": [...]}", *it);
        for (auto ch = it->begin(); ch != it->end(); ++ch) {
            ctx.field = where + "." + ch.key();
            if (ch.key() == "rotation") ReadKeys<Quat>(*ch, track.rotation, clip->duration_, ctx, true);
            else if (ch.key() == "position") ReadKeys<Vec3>(*ch, track.position, clip->duration_, ctx, false);
            else ctx.Fail("unknown channel; expected \"rotation\" or \"position\"");
        }
        // Has to wait until both channels are read, whichever comes first in the file.
        PrepareStretches(track);
        clip->tracks_.push_back(std::move(track));
    }
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::LoadAsset(const std::string& path, std::string& error) {
    Json j;
    if (!ReadJsonResource(path, j, error)) return nullptr;
    try {
        auto clip = FromJson(j, path);
        clip->path_ = path;
        return clip;
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace Dravik
