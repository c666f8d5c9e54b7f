/*
 * Holds a curve as keys in rising time and evaluates it as cubic Hermite pieces between
 * neighbours, flat before the first key and after the last. The factories build simple curves
 * through the constructor, while the codec's Read fills the keys directly after its own checks.
 * Evaluate relies on strictly rising times, which the constructor only asserts and Read enforces
 * with an error.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cassert>

namespace Dravik {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    for (size_t i = 1; i < keys_.size(); ++i) assert(keys_[i].time > keys_[i - 1].time && "curve keys must increase in time");
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // With no time span the slope would divide by zero or run backwards, so the curve becomes its
    // end value everywhere.
    if (t1 <= t0) return Constant(v1);
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t1 <= t0) return Constant(v1);
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value, 0, 0}}); }

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value; // also catches NaN
    // A single key is settled by this test and the one before, so the search below has at least
    // two keys.
    if (time >= keys_.back().time) return keys_.back().value;
    // First key later than `time`; there is one before it, as time > front.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& b = *hi;
    const CurveKey& a = *(hi - 1);
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are value per unit of time while s runs from 0 to 1, hence the factor dt.
    // EaseInOut(0, 0, 1, 1) at 0.25 gives h01 = 0.15625, which is the result, as the other terms
    // are zero.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, ReadContext& ctx) {
    const Json* list = &j;
    std::string outer = ctx.field;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "keys") {
                ctx.field = outer + "." + it.key();
                ctx.Fail("unknown field of a curve; expected \"keys\"");
            }
        auto it = j.find("keys");
        if (it == j.end()) ctx.Fail("a curve {\"keys\": [...]}", j);
        list = &*it;
        ctx.field = outer + ".keys";
    }
    if (!list->is_array()) ctx.Fail("a list of curve keys", *list);
    std::vector<CurveKey> keys(list->size());
    std::vector<bool> autoTangent(list->size(), false);
    std::string base = ctx.field;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& k = (*list)[i];
        ctx.field = base + "[" + std::to_string(i) + "]";
        if (k.is_array()) {
            const char* expected = "a key [time, value] or [time, value, inTangent, outTangent]";
            if (k.size() != 2 && k.size() != 4) ctx.Fail(expected, k);
            for (auto& n : k)
                if (!n.is_number()) ctx.Fail(expected, k);
            keys[i].time = ReadDataFloat(k[0], ctx, expected);
            keys[i].value = ReadDataFloat(k[1], ctx, expected);
            if (k.size() == 4) {
                keys[i].inTangent = ReadDataFloat(k[2], ctx, expected);
                keys[i].outTangent = ReadDataFloat(k[3], ctx, expected);
            } else {
                autoTangent[i] = true;
            }
        } else {
            FieldCodec<CurveKey>::Read(k, keys[i], ctx);
        }
        if (i > 0 && !(keys[i].time > keys[i - 1].time))
            ctx.Fail("key times that increase (this key is not later than the one before)", k);
    }
    // Runs after all keys are read, as a slope needs the next key too. Keys given without tangents
    // aim straight at each neighbour, and an end key uses its one slope for both sides: (0, 0),
    // (1, 2), (2, 2) get in and out slopes 2 and 2, 2 and 0, 0 and 0. A lone key gets 0.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!autoTangent[i]) continue;
        float in = 0, out = 0;
        if (i > 0) in = (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
        if (i + 1 < keys.size()) out = (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
        if (i == 0) in = out;
        if (i + 1 == keys.size()) out = in;
        keys[i].inTangent = in;
        keys[i].outTangent = out;
    }
    ctx.field = outer;
    // Set only once everything has passed, so a failed read leaves the curve's keys as they were.
    v.keys_ = std::move(keys);
}

// Uses the object form even for a curve that was read from a bare list.
Json FieldCodec<AnimationCurve>::Write(const AnimationCurve& v, WriteContext& ctx) {
    Json keys = Json::array();
    for (const CurveKey& k : v.Keys()) keys.push_back(FieldCodec<CurveKey>::Write(k, ctx));
    return Json{{"keys", keys}};
}

} // namespace Dravik
