#include "platform/path/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {

namespace {
constexpr int kSamplesPerSegment = 64;
}

void BezierPath::SetControlPoints(std::vector<Vec3> controlPoints) {
    points = std::move(controlPoints);
    NotifyChanged();
}

void BezierPath::NotifyChanged() {
    built_ = false;
    OnPathChanged.Raise();
}

Vec3 BezierPath::LocalPoint(int segment, float t) const {
    const Vec3* p = &points[static_cast<size_t>(segment) * 3];
    float u = 1 - t;
    return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
}

Vec3 BezierPath::LocalTangent(int segment, float t) const {
    const Vec3* p = &points[static_cast<size_t>(segment) * 3];
    float u = 1 - t;
    Vec3 d = (p[1] - p[0]) * (3 * u * u) + (p[2] - p[1]) * (6 * u * t) + (p[3] - p[2]) * (3 * t * t);
    if (d.SqrLength() < 1e-12f) d = p[3] - p[0]; // handles on the anchors
    return d;
}

void BezierPath::EnsureBuilt() const {
    // Field edits without NotifyChanged (a loader, the editor) are caught by comparing
    // the bits: equal bits build equal samples, so nothing is rebuilt that would differ.
    if (built_ && builtFrom_.size() == points.size() &&
        (points.empty() || std::memcmp(points.data(), builtFrom_.data(), points.size() * sizeof(Vec3)) == 0))
        return;
    built_ = true;
    builtFrom_ = points;
    samples_.clear();
    int segments = SegmentCount();
    if (segments == 0) return;
    samples_.reserve(static_cast<size_t>(segments * kSamplesPerSegment + 1));
    float total = 0;
    Vec3 prev = points[0];
    samples_.push_back({0, 0, 0, prev});
    for (int s = 0; s < segments; ++s)
        for (int i = 1; i <= kSamplesPerSegment; ++i) {
            float t = static_cast<float>(i) / kSamplesPerSegment;
            Vec3 p = LocalPoint(s, t);
            total += Vec3::Distance(prev, p);
            samples_.push_back({total, s, t, p});
            prev = p;
        }
}

float BezierPath::WorldScale() const { return std::fabs(GetTransform().LossyScale().x); }

float BezierPath::Length() const {
    EnsureBuilt();
    return samples_.empty() ? 0.0f : samples_.back().distance * WorldScale();
}

float BezierPath::MapDistance(float worldDistance, EndBehaviour end, bool& backwards) const {
    backwards = false;
    float scale = WorldScale();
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

void BezierPath::Locate(float d, int& segment, float& t) const {
    auto hi = std::lower_bound(samples_.begin(), samples_.end(), d,
                               [](const Sample& s, float x) { return s.distance < x; });
    if (hi == samples_.begin()) {
        segment = 0;
        t = 0;
        return;
    }
    if (hi == samples_.end()) {
        segment = samples_.back().segment;
        t = 1;
        return;
    }
    const Sample& a = *(hi - 1);
    const Sample& b = *hi;
    float span = b.distance - a.distance;
    float f = span > 0 ? (d - a.distance) / span : 0.0f;
    segment = b.segment;
    float ta = a.segment == b.segment ? a.t : 0.0f; // a sample ending the previous segment starts this one
    t = ta + (b.t - ta) * f;
}

Vec3 BezierPath::PointAtDistance(float distance, EndBehaviour end) const {
    EnsureBuilt();
    if (samples_.empty()) return GetTransform().TransformPoint(points.empty() ? Vec3() : points[0]);
    bool back;
    int segment;
    float t;
    Locate(MapDistance(distance, end, back), segment, t);
    return GetTransform().TransformPoint(LocalPoint(segment, t));
}

Vec3 BezierPath::DirectionAtDistance(float distance, EndBehaviour end) const {
    EnsureBuilt();
    if (samples_.empty()) return GetTransform().Forward();
    bool back;
    int segment;
    float t;
    Locate(MapDistance(distance, end, back), segment, t);
    Vec3 d = GetTransform().TransformDirection(LocalTangent(segment, t)).Normalized();
    return back ? -d : d;
}

BezierPath::Pose BezierPath::PoseAtDistance(float distance, EndBehaviour end) const {
    EnsureBuilt();
    const Transform& transform = GetTransform();
    if (samples_.empty()) return {transform.TransformPoint(points.empty() ? Vec3() : points[0]), transform.Forward()};
    bool back;
    int segment;
    float t;
    Locate(MapDistance(distance, end, back), segment, t);
    Vec3 d = transform.TransformDirection(LocalTangent(segment, t)).Normalized();
    return {transform.TransformPoint(LocalPoint(segment, t)), back ? -d : d};
}

Quat BezierPath::RotationAtDistance(float distance, EndBehaviour end) const {
    return Quat::LookRotation(DirectionAtDistance(distance, end), Vec3::Up());
}

float BezierPath::ClosestDistance(Vec3 worldPoint) const {
    EnsureBuilt();
    if (samples_.size() < 2) return 0;
    // Nearest point of the sampled polyline, in local space.
    Vec3 p = GetTransform().InverseTransformPoint(worldPoint);
    float best = INFINITY, bestDistance = 0;
    for (size_t i = 1; i < samples_.size(); ++i) {
        Vec3 a = samples_[i - 1].point, b = samples_[i].point, ab = b - a;
        float len2 = ab.SqrLength();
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
