/*
 * Answers questions about a chain of cubic Bezier segments by distance travelled rather than by
 * curve parameter. Build walks the curve once and stores samples with their running local-space
 * length; each query first calls EnsureBuilt, so the table follows the points. A world distance is
 * divided by the scale and folded by the end behaviour (MapDistance), looked up in the table
 * (FirstSampleAtOrPast) and turned into a segment and t (Locate). The point or tangent then comes
 * from the cubic itself, not from the samples, and is transformed to world space.
 */
#include "platform/path/BezierPath.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {

namespace {
constexpr int kSamplesPerSegment = 64;
constexpr size_t kNoHint = ~size_t{0}; // past any sample: straight to the binary search
}

void BezierPath::SetControlPoints(std::vector<Vec3> controlPoints) {
    points = std::move(controlPoints);
    NotifyChanged();
}

// The samples are marked stale before the event is raised, so a listener that queries the path at
// once gets the new shape.
void BezierPath::NotifyChanged() {
    built_ = false;
    OnPathChanged.Raise();
}

namespace {

// The cubic through the four points of a segment at t in [0, 1], and its derivative;
// small enough to be inlined into the per-step pose.
inline Vec3 CubicPoint(const Vec3* p, float t) {
    float u = 1 - t;
    return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
}

inline Vec3 CubicTangent(const Vec3* p, float t) {
    float u = 1 - t;
    Vec3 d = (p[1] - p[0]) * (3 * u * u) + (p[2] - p[1]) * (6 * u * t) + (p[3] - p[2]) * (3 * t * t);
    // With p[1] equal to p[0] the derivative at t = 0 is zero and has no direction to normalise;
    // the chord stands in.
    if (d.SqrLength() < 1e-12f) d = p[3] - p[0]; // handles on the anchors
    return d;
}

} // namespace

// Segments share their end anchors, hence the stride of 3: segment 0 uses points 0 to 3, segment 1
// points 3 to 6.
Vec3 BezierPath::LocalPoint(int segment, float t) const { return CubicPoint(&points[static_cast<size_t>(segment) * 3], t); }

Vec3 BezierPath::LocalTangent(int segment, float t) const {
    return CubicTangent(&points[static_cast<size_t>(segment) * 3], t);
}

void BezierPath::Build() const {
    // Field edits without NotifyChanged (a loader, the editor) are caught by comparing
    // the bits (EnsureBuilt): equal bits build equal samples, so nothing is rebuilt that
    // would differ.
    built_ = true;
    builtFrom_ = points;
    samples_.clear();
    int segments = SegmentCount();
    if (segments == 0) return;
    // One extra for the start of the path: two segments give 2 * 64 + 1 = 129 samples.
    samples_.reserve(static_cast<size_t>(segments * kSamplesPerSegment + 1));
    float total = 0;
    Vec3 prev = points[0];
    samples_.push_back({0, 0, 0, prev});
    for (int s = 0; s < segments; ++s)
        for (int i = 1; i <= kSamplesPerSegment; ++i) {
            float t = static_cast<float>(i) / kSamplesPerSegment;
            Vec3 p = LocalPoint(s, t);
            // Sums straight chords between samples, so the length is a close approximation of the
            // arc, slightly short on bends.
            total += Vec3::Distance(prev, p);
            samples_.push_back({total, s, t, p});
            prev = p;
        }
}

// The x axis stands for all three, so distances match the world under uniform scale; fabs keeps a
// mirrored path's length positive.
float BezierPath::WorldScale() const { return std::fabs(GetTransform().LossyScale().x); }

float BezierPath::Length() const {
    EnsureBuilt();
    return samples_.empty() ? 0.0f : samples_.back().distance * WorldScale();
}

// Needs at least one sample. Returns a local distance within the path and sets `backwards` on the
// return leg of Reverse. With local length 10 and scale 2, a world distance of 30 is 15 locally:
// Loop gives 5, Reverse gives 20 - 15 = 5 with `backwards` set, Stop gives 10.
float BezierPath::MapDistance(float worldDistance, float scale, EndBehaviour end, bool& backwards) const {
    backwards = false;
    float length = samples_.back().distance;
    float d = scale > 0 ? worldDistance / scale : 0.0f;
    if (length <= 0) return 0;
    switch (end) {
    case EndBehaviour::Loop: {
        float m = Repeat(d, length);
        return m >= length ? 0.0f : m;
    }
    case EndBehaviour::Reverse: {
        float m = Repeat(d, 2 * length);
        if (m > length) {
            backwards = true;
            return 2 * length - m;
        }
        return m;
    }
    case EndBehaviour::Stop: return Clamp(d, 0, length);
    }
    return 0;
}

// The hint is only a guess: it and its two neighbours are tested before use, so a stale one costs
// a binary search but cannot change the result. A follower moving less than a sample per step
// usually skips the search.
size_t BezierPath::FirstSampleAtOrPast(float d, size_t hint) const {
    // Distances only grow along the samples (a NaN stays NaN to the end), so "before d"
    // holds for a leading run of them and exactly one index ends that run: the one the
    // binary search below finds, and the only one `ends` accepts.
    const size_t n = samples_.size();
    auto ends = [&](size_t i) { return (i == n || !(samples_[i].distance < d)) && (i == 0 || samples_[i - 1].distance < d); };
    // Also keeps `ends` from reading past the table when the path has shrunk since the hint was
    // stored.
    if (hint <= n) {
        if (ends(hint)) return hint;
        if (hint < n && ends(hint + 1)) return hint + 1;
        if (hint > 0 && ends(hint - 1)) return hint - 1;
    }
    auto hi = std::lower_bound(samples_.begin(), samples_.end(), d,
                               [](const Sample& s, float x) { return s.distance < x; });
    return static_cast<size_t>(hi - samples_.begin());
}

void BezierPath::Locate(float d, size_t hi, int& segment, float& t) const {
    if (hi == 0) {
        segment = 0;
        t = 0;
        return;
    }
    if (hi == samples_.size()) {
        segment = samples_.back().segment;
        t = 1;
        return;
    }
    const Sample& a = samples_[hi - 1];
    const Sample& b = samples_[hi];
    float span = b.distance - a.distance;
    float f = span > 0 ? (d - a.distance) / span : 0.0f;
    segment = b.segment;
    float ta = a.segment == b.segment ? a.t : 0.0f; // a sample ending the previous segment starts this one
    // Between a segment's end at distance 2 and the next one's first sample at 4, d = 3 gives f =
    // 0.5, ta = 0 and t = 0.5 / 64.
    t = ta + (b.t - ta) * f;
}

Vec3 BezierPath::PointAtDistance(float distance, EndBehaviour end) const {
    EnsureBuilt();
    if (samples_.empty()) return GetTransform().TransformPoint(points.empty() ? Vec3() : points[0]);
    bool back;
    int segment;
    float t;
    const float d = MapDistance(distance, WorldScale(), end, back);
    Locate(d, FirstSampleAtOrPast(d, kNoHint), segment, t);
    return GetTransform().TransformPoint(LocalPoint(segment, t));
}

Vec3 BezierPath::DirectionAtDistance(float distance, EndBehaviour end) const {
    EnsureBuilt();
    if (samples_.empty()) return GetTransform().Forward();
    bool back;
    int segment;
    float t;
    const float local = MapDistance(distance, WorldScale(), end, back);
    Locate(local, FirstSampleAtOrPast(local, kNoHint), segment, t);
    Vec3 d = GetTransform().TransformDirection(LocalTangent(segment, t)).Normalized();
    // On the return leg the direction is flipped to face the way of travel.
    return back ? -d : d;
}

BezierPath::Pose BezierPath::PoseAtDistance(float distance, EndBehaviour end) const { return PoseAt(distance, end, nullptr); }

BezierPath::Pose BezierPath::PoseAtDistance(float distance, EndBehaviour end, Cursor& cursor) const {
    return PoseAt(distance, end, &cursor.sample);
}

// Does one lookup for position, direction and length together, where separate calls would repeat
// it. The index found is written back through `hint` for the next call.
BezierPath::Pose BezierPath::PoseAt(float distance, EndBehaviour end, size_t* hint) const {
    EnsureBuilt();
    const Transform& transform = GetTransform();
    if (samples_.empty()) return {transform.TransformPoint(points.empty() ? Vec3() : points[0]), transform.Forward()};
    bool back;
    int segment;
    float t;
    const float scale = WorldScale();
    const float local = MapDistance(distance, scale, end, back);
    const size_t hi = FirstSampleAtOrPast(local, hint ? *hint : kNoHint);
    if (hint) *hint = hi;
    Locate(local, hi, segment, t);
    const Vec3* p = &points[static_cast<size_t>(segment) * 3];
    Vec3 d = transform.TransformDirection(CubicTangent(p, t)).Normalized();
    return {transform.TransformPoint(CubicPoint(p, t)), back ? -d : d, samples_.back().distance * scale};
}

Quat BezierPath::RotationAtDistance(float distance, EndBehaviour end) const {
    return Quat::LookRotation(DirectionAtDistance(distance, end), Vec3::Up());
}

// Tests every piece of the polyline, so the cost grows with the number of segments. On a tie the
// earlier distance wins.
float BezierPath::ClosestDistance(Vec3 worldPoint) const {
    EnsureBuilt();
    if (samples_.size() < 2) return 0;
    // Nearest point of the sampled polyline, in local space.
    Vec3 p = GetTransform().InverseTransformPoint(worldPoint);
    float best = INFINITY, bestDistance = 0;
    for (size_t i = 1; i < samples_.size(); ++i) {
        Vec3 a = samples_[i - 1].point, b = samples_[i].point, ab = b - a;
        float len2 = ab.SqrLength();
        // Clamping keeps the nearest point on the piece: for a at x = 0, b at 2 and p at 3, 6 / 4
        // = 1.5 becomes 1, which is b. A piece of no length uses its start.
        float f = len2 > 0 ? Clamp01(Vec3::Dot(p - a, ab) / len2) : 0.0f;
        float d2 = (a + ab * f - p).SqrLength();
        if (d2 < best) {
            best = d2;
            bestDistance = samples_[i - 1].distance + (samples_[i].distance - samples_[i - 1].distance) * f;
        }
    }
    return bestDistance * WorldScale();
}

} // namespace Dravik
