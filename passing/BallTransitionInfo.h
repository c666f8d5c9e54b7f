// The record of one pass: start and target transforms, the receiver and the flight time
// flown so far. Every geometric quantity (chord, control point, arc centre, arc length,
// flight time) is derived from the live world positions on every read, so a moving
// target bends and lengthens the arc while the ball flies.
#pragma once

#include "platform/core/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Dravik::Source {

class MonoPlayerController;

struct BallTransitionInfo {
    float elapsedTime = 0;                        // seconds of game time
    Ref<MonoPlayerController> assignNewController; // the receiver; none for a shot at the gates
    Ref<SceneObject> from;                        // the kicker's ball capture point
    Ref<SceneObject> to;                          // the receiver's capture point or the gates' target point

    Vec3 positionFrom() const;
    Vec3 positionTo() const;
    Vec3 Center() const { return (positionFrom() + positionTo()) / 2.0f; }
    float LinearDistance() const { return (positionTo() - positionFrom()).Length(); }
    // The arc's control point beside the chord's midpoint, bent by trajectoryCirculation.
    Vec3 ControlPoint() const;
    float Distance() const;
    float LinearTimeToMove() const;
    float TimeToMove() const;
    float TrajectoryProgressNormilized() const { return elapsedTime / TimeToMove(); }
    Vec3 CircleCenter() const;

    // The same geometry from plain points, for the preview and tests.
    struct Arc {
        Vec3 center;    // chord midpoint K
        Vec3 control;   // M
        Vec3 circleCenter;
        float radius = 0;
        float distance = 0;
        bool circleFound = false;
    };
    static Arc Compute(Vec3 from, Vec3 to, float circulation);
};

} // namespace Dravik::Source
