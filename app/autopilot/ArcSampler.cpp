/*
 * Splits a pass's arc into work done once in the constructor and a cheap blend of the two end
 * directions in At.
 */
#include "app/autopilot/ArcSampler.h"

#include <cmath>

namespace Dravik::App {

ArcSampler::ArcSampler(const Source::BallTransitionInfo::Arc& arc, Vec3 from, Vec3 to, float bend)
    : from_(from), to_(to) {
    if (!(std::fabs(bend) > 0.001f && arc.circleFound)) return; // a straight pass flies the chord
    way_ = Way::Turn;
    centre_ = arc.circleCenter;
    a_ = from - centre_;
    b_ = to - centre_;
    la_ = a_.Length();
    lb_ = b_.Length();
    // An end on the centre has no direction; TurnAt repeats this test before using the unit
    // vectors.
    if (la_ < 1e-7f || lb_ < 1e-7f) return;
    ua_ = a_ / la_;
    ub_ = b_ / lb_;
    // Rounding can push the dot product past 1, where acos gives NaN.
    theta_ = std::acos(Clamp(Vec3::Dot(ua_, ub_), -1.0f, 1.0f));
    if (theta_ >= 1e-6f) sinTheta_ = std::sin(theta_);
}

Vec3 ArcSampler::At(float fraction) const {
    if (way_ == Way::Chord) return from_ + (to_ - from_) * fraction;
    return centre_ + TurnAt(fraction);
}

// Vec3::Slerp(a, b, t) with its per-arc parts kept.
Vec3 ArcSampler::TurnAt(float t) const {
    t = Clamp01(t);
    const float len = la_ + (lb_ - la_) * t;
    if (la_ < 1e-7f || lb_ < 1e-7f) return Vec3::LerpUnclamped(a_, b_, t);
    if (theta_ < 1e-6f) return ua_ * len;
    if (sinTheta_ < 1e-6f) return Vec3::Slerp(a_, b_, t); // opposite ends: its own plane
    // With theta 90 degrees and t 0.5 both weights are about 0.707; lengths 4 and 6 give 5.
    const float wa = std::sin((1.0f - t) * theta_) / sinTheta_;
    const float wb = std::sin(t * theta_) / sinTheta_;
    return (ua_ * wa + ub_ * wb).Normalized() * len;
}

} // namespace Dravik::App
