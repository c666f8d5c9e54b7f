// A bezier path laid out by the level designer: cubic segments through anchor points,
// local to its scene object, measured by distance along the curve in world units.
// Patrolling opponents (path followers) ask it for the point and facing at a distance
// with an end behaviour, and for the distance closest to where they stand.
// Points are [anchor, handle, handle, anchor, handle, handle, anchor, ...]: 3n+1 of them
// for n segments. The object's scale should be uniform (its x scale is used).
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

// What a distance beyond the ends means.
enum class EndBehaviour { Loop = 0, Reverse = 1, Stop = 2 };

class BezierPath : public Component {
    DRAVIK_COMPONENT(BezierPath)
public:
    std::vector<Vec3> points; // local control points; edit through SetControlPoints

    static void Describe(Fields<BezierPath>& f) { f.Add("points", &BezierPath::points); }

    // Replaces the points and raises OnPathChanged.
    void SetControlPoints(std::vector<Vec3> controlPoints);
    // After writing `points` directly: rebuilds and raises OnPathChanged.
    void NotifyChanged();
    // Raised after every edit (SetControlPoints, NotifyChanged), not by loading.
    Event OnPathChanged;

    int SegmentCount() const { return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3); }
    float Length() const; // world units
    // Loop wraps the distance, Reverse goes back and forth (ping-pong), Stop clamps to
    // the ends; negative distances count back from the start the same way.
    Vec3 PointAtDistance(float distance, EndBehaviour end = EndBehaviour::Loop) const;
    // Facing along the direction of travel with world up (on the way back of a Reverse,
    // facing back along the path).
    Quat RotationAtDistance(float distance, EndBehaviour end = EndBehaviour::Loop) const;
    // Unit direction of travel, world space.
    Vec3 DirectionAtDistance(float distance, EndBehaviour end = EndBehaviour::Loop) const;
    // Both at once, with the distance looked up a single time: the same values as
    // PointAtDistance and DirectionAtDistance give, and the path's Length() with them.
    struct Pose {
        Vec3 point;
        Vec3 direction;
        float length = 0;
    };
    Pose PoseAtDistance(float distance, EndBehaviour end = EndBehaviour::Loop) const;
    // Where a follower last was along the path. A follower moves a little each step, so
    // the stretch of the path it stood on last is looked at first; the answer is the same
    // as without it, only found sooner. One per follower; any value is safe to start from.
    struct Cursor {
        size_t sample = 0;
    };
    Pose PoseAtDistance(float distance, EndBehaviour end, Cursor& cursor) const;
    // Distance along the path of the point of the path nearest to `worldPoint`.
    float ClosestDistance(Vec3 worldPoint) const;

    // Bezier point of segment `segment` at parameter t in [0, 1], local space.
    Vec3 LocalPoint(int segment, float t) const;

private:
    struct Sample {
        float distance; // local units from the start
        int segment;
        float t;
        Vec3 point;
    };
    // Every query starts here, so the check that the samples are still those of `points`
    // is inline; the building is not.
    void EnsureBuilt() const {
        if (!built_ || builtFrom_.size() != points.size() ||
            (!points.empty() && std::memcmp(points.data(), builtFrom_.data(), points.size() * sizeof(Vec3)) != 0))
            Build();
    }
    void Build() const;
    // Local distance in [0, length] and whether travel runs backwards there.
    float MapDistance(float worldDistance, float scale, EndBehaviour end, bool& backwards) const;
    // The first sample at or past `localDistance` (samples_.size() past the last one),
    // as a binary search finds it; `hint` and its neighbours are tried first.
    size_t FirstSampleAtOrPast(float localDistance, size_t hint) const;
    void Locate(float localDistance, size_t hi, int& segment, float& t) const;
    Pose PoseAt(float distance, EndBehaviour end, size_t* hint) const;
    Vec3 LocalTangent(int segment, float t) const;
    float WorldScale() const;

    mutable std::vector<Vec3> builtFrom_;
    mutable std::vector<Sample> samples_;
    mutable bool built_ = false;
};

} // namespace Dravik

DRAVIK_ENUM(Dravik::EndBehaviour, {"Loop", Dravik::EndBehaviour::Loop}, {"Reverse", Dravik::EndBehaviour::Reverse},
            {"Stop", Dravik::EndBehaviour::Stop})
