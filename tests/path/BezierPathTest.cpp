#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/core/Time.h"
#include "platform/path/BezierPath.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

int g_changes = 0;
void CountChange() { ++g_changes; }

class PathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time() = EngineTime{};
        g_changes = 0;
        object = &scene.CreateObject("Path");
        path = &object->AddComponent<BezierPath>();
        path->OnPathChanged += Delegate::From(&CountChange);
    }
    // A straight segment from (0,0,0) to (10,0,0), handles on the line (uneven, so the
    // parameter is not proportional to distance).
    void Straight() { path->SetControlPoints({{0, 0, 0}, {1, 0, 0}, {8, 0, 0}, {10, 0, 0}}); }
    // A quarter circle of radius r about the origin, from (r,0,0) to (0,0,r).
    void QuarterCircle(float r) {
        const float k = 0.5522847f * r;
        path->SetControlPoints({{r, 0, 0}, {r, 0, k}, {k, 0, r}, {0, 0, r}});
    }
    Scene scene;
    SceneObject* object = nullptr;
    BezierPath* path = nullptr;
};

} // namespace

TEST_F(PathFixture, StraightPathMeasuresByDistanceNotParameter) {
    Straight();
    EXPECT_NEAR(path->Length(), 10, 1e-4f);
    for (float d : {0.0f, 2.5f, 5.0f, 9.0f, 10.0f}) {
        Vec3 p = path->PointAtDistance(d, EndBehaviour::Stop);
        EXPECT_NEAR(p.x, d, 2e-3f) << d;
        EXPECT_NEAR(path->ClosestDistance({d, 3, -1}), d, 2e-3f) << d;
    }
    EXPECT_EQ(path->RotationAtDistance(4, EndBehaviour::Stop), Quat::LookRotation({1, 0, 0}));
    EXPECT_NEAR(path->ClosestDistance({-5, 0, 0}), 0, 1e-5f);
    EXPECT_NEAR(path->ClosestDistance({50, 0, 0}), 10, 1e-4f);
}

TEST_F(PathFixture, QuarterCircleMatchesTheArc) {
    QuarterCircle(4);
    const float arc = kPi / 2 * 4;
    EXPECT_NEAR(path->Length(), arc, arc * 1e-3f);
    for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        Vec3 p = path->PointAtDistance(f * path->Length(), EndBehaviour::Stop);
        float angle = std::atan2(p.z, p.x);
        EXPECT_NEAR(p.Length(), 4, 4 * 3e-4f) << f;            // on the circle
        EXPECT_NEAR(angle, f * kPi / 2, 3e-3f) << f;            // evenly by distance
        // Facing is along the tangent: perpendicular to the radius, turning toward +z then -x.
        Vec3 dir = path->RotationAtDistance(f * path->Length(), EndBehaviour::Stop) * Vec3::Forward();
        EXPECT_NEAR(Vec3::Dot(dir, p.Normalized()), 0, 2e-3f) << f;
        EXPECT_NEAR(Vec3::Dot(dir, Vec3(-std::sin(angle), 0, std::cos(angle))), 1, 1e-3f) << f;
        // The nearest distance to a point just off the path on the same ray.
        EXPECT_NEAR(path->ClosestDistance(p * 1.1f), f * path->Length(), 0.01f) << f;
    }
}

TEST_F(PathFixture, EndBehavioursAndNegativeDistances) {
    Straight(); // length 10 along +x
    struct Case {
        EndBehaviour end;
        float d, x;
        bool backwards;
    } cases[] = {
        {EndBehaviour::Loop, 12, 2, false},    {EndBehaviour::Loop, -3, 7, false},
        {EndBehaviour::Loop, 30, 0, false},    {EndBehaviour::Reverse, 12, 8, true},
        {EndBehaviour::Reverse, 23, 3, false}, {EndBehaviour::Reverse, -3, 3, true}, // mirrored: -3 -> 0 walks back to the start
        {EndBehaviour::Stop, 12, 10, false},   {EndBehaviour::Stop, -3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(c.end) << " d " << c.d);
        EXPECT_NEAR(path->PointAtDistance(c.d, c.end).x, c.x, 2e-3f);
        Vec3 facing = path->RotationAtDistance(c.d, c.end) * Vec3::Forward();
        EXPECT_NEAR(facing.x, c.backwards ? -1 : 1, 1e-4f);
    }
}

TEST_F(PathFixture, FollowsItsObjectAndTellsOfEdits) {
    QuarterCircle(1);
    EXPECT_EQ(g_changes, 1);
    object->GetTransform().SetPosition({0, 0, 100});
    object->GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_NEAR(path->Length(), kPi, 3e-3f) << "world units";
    EXPECT_EQ(path->PointAtDistance(0), Vec3(2, 0, 100));
    EXPECT_NEAR(path->ClosestDistance({0, 5, 110}), kPi, 0.01f);

    path->points[3] = {0, 0, 2}; // edited in place, then announced
    path->NotifyChanged();
    EXPECT_EQ(g_changes, 2);
    EXPECT_EQ(path->PointAtDistance(path->Length(), EndBehaviour::Stop), Vec3(0, 0, 104));

    // Too few points: a path of no length that answers with its first point.
    path->SetControlPoints({{1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(path->Length(), 0.0f);
    EXPECT_EQ(path->PoseAtDistance(5).length, 0.0f);
    EXPECT_EQ(path->PointAtDistance(5), Vec3(2, 0, 100));
    EXPECT_EQ(path->ClosestDistance({9, 9, 9}), 0.0f);
}

bool SameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// The follower places itself with PoseAtDistance: it must give exactly what the
// separate point and direction queries give, on a moved, turned and scaled path, and
// notice points written in place without NotifyChanged.
TEST_F(PathFixture, PoseMatchesPointAndDirectionAndSeesQuietEdits) {
    path->SetControlPoints({{0, 0, 0}, {1, 0, 2}, {3, 1, 2}, {4, 0, 0}, {5, -1, -2}, {7, 0, -1}, {8, 0, 0}});
    Transform& t = object->GetTransform();
    t.SetPosition({3, 1, -2});
    t.SetRotation(Quat::Euler(0, 30, 0));
    t.SetLocalScale({1.5f, 1.5f, 1.5f});
    auto expectSame = [&](const char* when) {
        const float length = path->Length();
        for (EndBehaviour end : {EndBehaviour::Loop, EndBehaviour::Reverse, EndBehaviour::Stop})
            for (float d : {-3.0f, 0.0f, 0.37f, length * 0.5f, length, length + 1.25f, 2 * length + 0.1f}) {
                const BezierPath::Pose pose = path->PoseAtDistance(d, end);
                EXPECT_TRUE(SameBits(pose.point, path->PointAtDistance(d, end))) << when << " d=" << d;
                EXPECT_TRUE(SameBits(pose.direction, path->DirectionAtDistance(d, end))) << when << " d=" << d;
                EXPECT_EQ(pose.length, length) << when;
            }
    };
    expectSame("as set");
    const Vec3 endBefore = path->PoseAtDistance(1e6f, EndBehaviour::Stop).point;

    path->points[6] = {8, 0, 6}; // written in place, not announced
    const Vec3 endAfter = path->PoseAtDistance(1e6f, EndBehaviour::Stop).point;
    EXPECT_NE(endAfter, endBefore) << "a quiet edit of the last point moves the end";
    EXPECT_EQ(endAfter, t.TransformPoint({8, 0, 6}));
    expectSame("after a quiet edit");

    path->points.resize(4); // shortened in place: one segment left
    EXPECT_EQ(path->PoseAtDistance(1e6f, EndBehaviour::Stop).point, t.TransformPoint({4, 0, 0}));
    expectSame("after shortening");
    EXPECT_EQ(g_changes, 1);
}

// A follower carries a cursor from step to step; whatever it holds (a step forward, a
// jump back, a path shortened under it), the pose must be the one found without it.
TEST_F(PathFixture, CursorGivesThePoseOfAFreshSearch) {
    path->SetControlPoints({{0, 0, 0}, {1, 0, 2}, {3, 1, 2}, {4, 0, 0}, {5, -1, -2}, {7, 0, -1}, {8, 0, 0}});
    object->GetTransform().SetRotation(Quat::Euler(0, 30, 0));
    BezierPath::Cursor cursor;
    auto expectSame = [&](float d, EndBehaviour end) {
        const BezierPath::Pose with = path->PoseAtDistance(d, end, cursor);
        const BezierPath::Pose without = path->PoseAtDistance(d, end);
        ASSERT_TRUE(SameBits(with.point, without.point) && SameBits(with.direction, without.direction))
            << "d=" << d << " end " << static_cast<int>(end) << " cursor " << cursor.sample;
    };
    const float length = path->Length();
    for (EndBehaviour end : {EndBehaviour::Loop, EndBehaviour::Reverse, EndBehaviour::Stop}) {
        for (float step : {0.013f, 0.37f, 1.9f})
            for (float d = -length; d < 3 * length; d += step) expectSame(d, end);
        for (float d : {2 * length, 0.1f, length, -0.0f, 0.0f, NAN, INFINITY, 0.5f}) expectSame(d, end);
    }
    cursor.sample = 1000; // a cursor from a longer path
    expectSame(length * 0.5f, EndBehaviour::Loop);
    path->points.resize(4); // shortened in place under a cursor near the old end
    cursor.sample = 128;
    for (float d : {1.0f, 100.0f, 2.0f}) expectSame(d, EndBehaviour::Stop);
}
