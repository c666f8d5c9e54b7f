#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"

namespace Dravik {

namespace {

template <class Key>
size_t SegmentOf(const std::vector<Key>& keys, float t, uint32_t& cursor) {
    // Index of the last key at or before t (keys.size() >= 2 and front < t < back), found
    // by walking on from the cursor, or from the start when t went back (a loop wrapped).
    size_t i = cursor < keys.size() - 1 ? cursor : 0;
    if (!(keys[i].time <= t)) i = 0;
    while (keys[i + 1].time <= t) ++i; // stops: the last key is later than t
    cursor = static_cast<uint32_t>(i);
    return i;
}

// The spans of a rotation track, set up to give what Quat::Slerp gives for the same
// keys and fraction, bit for bit, without its per-call acos and sin of the angle.
void PrepareRotationSpans(BoneTrack& track) {
    using Span = BoneTrack::RotationSpan;
    track.rotationSpans.clear();
    for (size_t i = 0; i + 1 < track.rotation.size(); ++i) {
        Quat a = track.rotation[i].value, b = track.rotation[i + 1].value;
        Span span;
        float d = Quat::Dot(a, b);
        if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && d > 0.9995f) {
            span.kind = Span::Kind::Hold;
            span.from = span.to = Quat::Slerp(a, b, 0); // the same for every fraction
        } else {
            if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
            span.from = a;
            span.to = b;
            if (d > 0.9995f) {
                span.kind = Span::Kind::Lerp;
            } else {
                span.kind = Span::Kind::Slerp;
                span.theta = std::acos(d);
                span.sinTheta = std::sin(span.theta);
            }
        }
        track.rotationSpans.push_back(span);
    }
}

Quat SampleSpan(const BoneTrack::RotationSpan& span, float t) {
    using Kind = BoneTrack::RotationSpan::Kind;
    const Quat& a = span.from;
    const Quat& b = span.to;
    t = Clamp01(t);
    switch (span.kind) {
    case Kind::Hold: return a;
    case Kind::Lerp: {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    case Kind::Slerp: break;
    }
    float wa = std::sin((1 - t) * span.theta) / span.sinTheta, wb = std::sin(t * span.theta) / span.sinTheta;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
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
        float time = k[0].get<float>();
        if (time < 0 || time > duration + 1e-5f) ctx.Fail("a key time from 0 to the clip's duration", k[0]);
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
    if (!(clip->duration_ > 0)) ctx.Fail("a duration in seconds greater than 0", j.value("duration", Json()));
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
        PrepareRotationSpans(track);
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

float AnimationClip::LocalTime(float elapsed) const {
    if (elapsed <= 0) return 0;
    if (loop_) {
        float t = Repeat(elapsed, duration_);
        return t >= duration_ ? 0.0f : t;
    }
    return std::min(elapsed, duration_);
}

Quat AnimationClip::SampleRotationKeys(const BoneTrack& track, float t, uint32_t& cursor) const {
    const auto& k = track.rotation;
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    size_t i = SegmentOf(k, t, cursor);
    float span = k[i + 1].time - k[i].time;
    float s = span > 0 ? (t - k[i].time) / span : 1.0f;
    track.rotationSampled = SampleSpan(track.rotationSpans[i], Blend(s));
    track.rotationSampledAt = t;
    return track.rotationSampled;
}

Vec3 AnimationClip::SamplePositionKeys(const BoneTrack& track, float t, uint32_t& cursor) const {
    const auto& k = track.position;
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    size_t i = SegmentOf(k, t, cursor);
    float span = k[i + 1].time - k[i].time;
    float s = span > 0 ? (t - k[i].time) / span : 1.0f;
    track.positionSampled = Vec3::LerpUnclamped(k[i].value, k[i + 1].value, Blend(s));
    track.positionSampledAt = t;
    return track.positionSampled;
}

} // namespace Dravik
