#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <filesystem>

#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"

namespace Dravik {

namespace {

template <class Key>
size_t SegmentOf(const std::vector<Key>& keys, float t) {
    // Index of the last key at or before t (keys.size() >= 2 and t inside them).
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
    return static_cast<size_t>(it - keys.begin()) - 1;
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
    if (loop_) return Repeat(elapsed, duration_) >= duration_ ? 0.0f : Repeat(elapsed, duration_);
    return std::min(elapsed, duration_);
}

Quat AnimationClip::SampleRotation(const BoneTrack& track, float t) const {
    const auto& k = track.rotation;
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    size_t i = SegmentOf(k, t);
    float span = k[i + 1].time - k[i].time;
    float s = span > 0 ? (t - k[i].time) / span : 1.0f;
    return Quat::Slerp(k[i].value, k[i + 1].value, Blend(s));
}

Vec3 AnimationClip::SamplePosition(const BoneTrack& track, float t) const {
    const auto& k = track.position;
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    size_t i = SegmentOf(k, t);
    float span = k[i + 1].time - k[i].time;
    float s = span > 0 ? (t - k[i].time) / span : 1.0f;
    return Vec3::LerpUnclamped(k[i].value, k[i + 1].value, Blend(s));
}

} // namespace Dravik
