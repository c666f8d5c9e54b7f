// A curve of one float over time, made of keys with in and out tangents and evaluated
// as cubic Hermite segments; before the first key and after the last it holds their
// values. Designers put curves in data files (the pass preview's dot sizes, particle
// sizes over life, panel fades); any code may evaluate one. Owns only its keys.
#pragma once

#include <vector>

#include "platform/data/Reflect.h"

namespace Dravik {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;  // slope (value per unit of time) arriving at this key
    float outTangent = 0; // slope leaving this key
    static void Describe(Fields<CurveKey>& f) {
        f.Add("time", &CurveKey::time).Add("value", &CurveKey::value);
        f.Add("inTangent", &CurveKey::inTangent).Add("outTangent", &CurveKey::outTangent);
    }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys must have strictly increasing times (asserted; files are checked on read).
    explicit AnimationCurve(std::vector<CurveKey> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends, smooth in between.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float value);

    // 0 for a curve without keys; the first/last key's value outside the keys.
    float Evaluate(float time) const;

    const std::vector<CurveKey>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }
    float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    static void Describe(Fields<AnimationCurve>& f) { f.Add("keys", &AnimationCurve::keys_); }

private:
    friend struct FieldCodec<AnimationCurve>;
    std::vector<CurveKey> keys_;
};

// In files a curve is {"keys": [...]} or just the list of keys; a key is
// {"time", "value", "inTangent", "outTangent"} or a short list [time, value] or
// [time, value, inTangent, outTangent]. A key of the short form [t, v] gets the slope
// of a straight line to its neighbours. Times must increase.
template <>
struct FieldCodec<AnimationCurve> {
    static void Read(const Json& j, AnimationCurve& v, ReadContext& ctx);
    static Json Write(const AnimationCurve& v, WriteContext& ctx);
};

} // namespace Dravik
