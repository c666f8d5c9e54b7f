// Points along a pass's arc, as the ball will fly it: on the circle through the two
// ends when the pass is bent (turning about the circle's centre), else on the chord.
// The aim tries 40 points on each of 39 arcs, so what a point's turn has in common
// with the others on its arc (the lengths, the unit ends, the angle between them) is
// worked out once; each point is computed with the same steps as Vec3::Slerp, so it
// has the same bits.
#pragma once

#include "passing/BallTransitionInfo.h"
#include "platform/core/Math.h"

namespace Dravik::App {

class ArcSampler {
public:
    ArcSampler(const Source::BallTransitionInfo::Arc& arc, Vec3 from, Vec3 to, float bend);
    // The point `fraction` (0 to 1) of the way from `from` to `to`.
    Vec3 At(float fraction) const;

private:
    Vec3 TurnAt(float t) const;

    enum class Way { Chord, Turn };
    Way way_ = Way::Chord;
    Vec3 from_, to_;
    // The turn from a = from - centre to b = to - centre.
    Vec3 centre_, a_, b_, ua_, ub_;
    float la_ = 0, lb_ = 0, theta_ = 0, sinTheta_ = 0;
};

} // namespace Dravik::App
