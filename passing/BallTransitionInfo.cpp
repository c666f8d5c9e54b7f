#include "passing/BallTransitionInfo.h"

#include <cfloat>
#include <cmath>

#include "flow/DataGameMain.h"
#include "passing/Geometry.h"
#include "passing/MonoPlayerController.h"

namespace Dravik::Source {

Vec3 BallTransitionInfo::positionFrom() const { return from->GetTransform().Position(); }
Vec3 BallTransitionInfo::positionTo() const { return to->GetTransform().Position(); }

BallTransitionInfo::Arc BallTransitionInfo::Compute(Vec3 F, Vec3 T, float c) {
    Arc arc;
    const Vec3 K = (F + T) / 2.0f;
    const float L = (T - F).Length();
    arc.center = K;
    // Side direction: the half chord turned +90 degrees about up, (x, y, z) -> (z, y, -x).
    const Vec3 half = T - K;
    const Vec3 N = Vec3(half.z, half.y, -half.x).Normalized();
    const Vec3 M = K + N * (L / 2.0f) * c;
    arc.control = M;
    // The circle through the three points in the horizontal plane, as (z, x).
    const Vec2 Tp(T.z, T.x), Mp(M.z, M.x), Fp(F.z, F.x);
    float r = 0;
    Vec2 Q;
    arc.circleFound = MathHelper::FindCircle(Tp, Mp, Fp, r, Q);
    arc.radius = r;
    if (arc.circleFound && std::fabs(c) > 0.001f) {
        const float theta = Vec2::Angle(Tp - Q, Fp - Q);
        arc.distance = theta * (r * 3.1415927f / 180.0f);
    } else {
        arc.distance = L;
    }
    // Lift the plane centre back to the chord's height, then project it onto the plane
    // through M, T and F.
    const Vec3 C3(Q.y, K.y, Q.x);
    const Vec3 n = Vec3::Cross(T - M, F - M).Normalized();
    const Vec3 D = C3 - K;
    const float nn = n.SqrLength();
    arc.circleCenter = nn < FLT_MIN ? K + D : K + D - n * (Vec3::Dot(D, n) / nn);
    return arc;
}

Vec3 BallTransitionInfo::ControlPoint() const {
    return Compute(positionFrom(), positionTo(), MonoPlayerController::trajectoryCirculation).control;
}

float BallTransitionInfo::Distance() const {
    return Compute(positionFrom(), positionTo(), MonoPlayerController::trajectoryCirculation).distance;
}

Vec3 BallTransitionInfo::CircleCenter() const {
    return Compute(positionFrom(), positionTo(), MonoPlayerController::trajectoryCirculation).circleCenter;
}

float BallTransitionInfo::LinearTimeToMove() const { return LinearDistance() / DataGameMain::Default->ballSpeed; }
float BallTransitionInfo::TimeToMove() const { return Distance() / DataGameMain::Default->ballSpeed; }

} // namespace Dravik::Source
