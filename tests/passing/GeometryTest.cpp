/*
 * Checks the plane geometry helpers and the 2x2 matrix against values worked out by hand. The
 * tests share no state and need no scene: each calls the functions directly, several of them over
 * a table of cases whose label is traced into a failure. Degenerate input is pinned as firmly as
 * ordinary input, including where the answer is NaN, zero or an exception. A change that only
 * tidies such a result will therefore fail here, and the callers of the helper need a look first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "passing/Geometry.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

void ExpectNear(Vec2 got, Vec2 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}
// NaN compares unequal to everything, itself included, so the near and equal checks cannot confirm
// it and it needs a test of its own.
bool IsNaN(Vec2 v) { return std::isnan(v.x) && std::isnan(v.y); }

// Gathers the output arguments of one call: whether the infinite lines cross, whether the segments
// do, the crossing point, and the closest point on each segment.
struct Intersection {
    bool lines = false, segments = false;
    Vec2 at, close1, close2;
};
Intersection Intersect(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4) {
    Intersection r;
    MathHelper::FindIntersection(p1, p2, p3, p4, r.lines, r.segments, r.at, r.close1, r.close2);
    return r;
}

} // namespace

TEST(Geometry, LinesThatCrossInsideAndOutsideTheSegments) {
    Intersection inside = Intersect({0, 0}, {2, 0}, {1, -1}, {1, 1});
    EXPECT_TRUE(inside.lines);
    EXPECT_TRUE(inside.segments);
    ExpectNear(inside.at, {1, 0});
    ExpectNear(inside.close1, {1, 0});
    ExpectNear(inside.close2, {1, 0});

    // The lines cross at (3, 0), past the end of the first segment.
    Intersection outside = Intersect({0, 0}, {1, 0}, {3, -1}, {3, 1});
    EXPECT_TRUE(outside.lines);
    EXPECT_FALSE(outside.segments);
    ExpectNear(outside.at, {3, 0});
    // The crossing is clamped to each segment separately: the first ends at x = 1, while the
    // second contains (3, 0) and keeps it.
    ExpectNear(outside.close1, {1, 0});
    ExpectNear(outside.close2, {3, 0});

    // Touching at an end point counts as the segments meeting (bounds included).
    Intersection touching = Intersect({0, 0}, {1, 0}, {1, 0}, {1, 5});
    EXPECT_TRUE(touching.segments);
}

TEST(Geometry, ParallelLinesGiveNaNButCoincidingOnesStillReportACrossing) {
    // The lines y = 0 and y = 1 never meet, and all three points come back as NaN, so the flags
    // must be read before the points.
    Intersection parallel = Intersect({0, 0}, {1, 0}, {0, 1}, {1, 1});
    EXPECT_FALSE(parallel.lines);
    EXPECT_FALSE(parallel.segments);
    EXPECT_TRUE(IsNaN(parallel.at));
    EXPECT_TRUE(IsNaN(parallel.close1));
    EXPECT_TRUE(IsNaN(parallel.close2));

    // The same line twice is 0/0, not infinity: a crossing "found" at NaN.
    Intersection same = Intersect({0, 0}, {1, 0}, {2, 0}, {3, 0});
    EXPECT_TRUE(same.lines);
    EXPECT_TRUE(IsNaN(same.at));
    // A range check on NaN is false, so the segments are not reported as meeting even though the
    // lines are.
    EXPECT_FALSE(same.segments);
}

TEST(Geometry, CirclesThroughThreePoints) {
    struct Case {
        const char* what;
        Vec2 a, b, c;
        bool found;
        Vec2 center;
        float radius;
    };
    // In the right angle case the side from (0, 0) to (2, 2) is a diameter, so the centre is its
    // middle (1, 1) and the radius is the square root of 2.
    const Case cases[] = {
        {"arc over a chord", {0, 0}, {1, 1}, {2, 0}, true, {1, 0}, 1},
        {"right angle", {0, 0}, {2, 0}, {2, 2}, true, {1, 1}, std::sqrt(2.0f)},
        {"three points on a line", {0, 0}, {1, 0}, {2, 0}, false, {0, 0}, 0},
        {"three points on a slanted line", {0, 0}, {1, 2}, {2, 4}, false, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start at values no case expects, which shows that a failed search writes
        // zeros and does not leave them untouched.
        float radius = -1;
        Vec2 center(9, 9);
        EXPECT_EQ(MathHelper::FindCircle(c.a, c.b, c.c, radius, center), c.found);
        ExpectNear(center, c.center);
        EXPECT_NEAR(radius, c.radius, 1e-5f);

        // Set again, or the second function could pass on the results of the first.
        radius = -1;
        center = Vec2(9, 9);
        EXPECT_EQ(MathHelper::FindCircleByThreePoints(c.a, c.b, c.c, radius, center), c.found);
        ExpectNear(center, c.center);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
    }
}

TEST(Geometry, ThreeEqualPointsGiveANaNCircleFromTheBisectorForm) {
    float radius = 0;
    Vec2 center;
    // The search reports success although no single circle is defined, so the return value alone
    // does not rule out a NaN centre and radius.
    EXPECT_TRUE(MathHelper::FindCircle({1, 1}, {1, 1}, {1, 1}, radius, center));
    EXPECT_TRUE(IsNaN(center));
    EXPECT_TRUE(std::isnan(radius));
}

TEST(Geometry, BisectorsOfHorizontalAndVerticalChords) {
    // The bisector of this chord is the vertical x = 1, which has no slope and intercept: v marks
    // that, and a and b stay zero.
    Line flat = MathHelper::GetLine({0, 0}, {2, 0});
    EXPECT_TRUE(flat.v);
    EXPECT_EQ(flat.a, 0);
    EXPECT_EQ(flat.b, 0);
    EXPECT_EQ(flat.d, Vec3(1, 0, 0));

    // The chord runs from (2, 0) to (2, 2), so its bisector is the level line y = 1, with slope 0
    // and intercept 1.
    Line upright = MathHelper::GetLine({2, 0}, {2, 2});
    EXPECT_FALSE(upright.v);
    EXPECT_EQ(upright.a, 0);
    EXPECT_EQ(upright.b, 1);

    Line slanted = MathHelper::GetLine({0, 0}, {2, 2}); // y = -x + 2
    EXPECT_FLOAT_EQ(slanted.a, -1);
    EXPECT_FLOAT_EQ(slanted.b, 2);
}

TEST(Geometry, ProjectPointClampsToTheSegmentsBox) {
    struct Case {
        const char* what;
        Vec2 p, p0, p1, want;
    };
    // The second case gives its end points from right to left, so the box has to be built from the
    // smaller and larger coordinates and not from the order of the arguments.
    const Case cases[] = {
        {"horizontal, past the end", {5, 3}, {0, 0}, {4, 0}, {4, 0}},
        {"horizontal, inside", {2, -7}, {4, 1}, {0, 1}, {2, 1}},
        {"diagonal", {0, 2}, {0, 0}, {2, 2}, {1, 1}},
        {"vertical", {3, 1}, {1, 0}, {1, 4}, {1, 1}},
        // The clamp is per axis to the box, so a point beyond the end lands on the corner.
        {"diagonal, beyond the end", {5, 5}, {0, 0}, {2, 2}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(MathHelper::ProjectPoint(c.p, c.p0, c.p1), c.want, 1e-4f);
    }
}

TEST(Geometry, AnglesFromACentre) {
    // This form returns radians from 0 up to a full turn: straight down is three quarters of it,
    // 4.712389, and not a negative quarter.
    EXPECT_NEAR(MathHelper::Angle(Vec2(0, -1)), 4.712389f, 1e-5f);
    EXPECT_NEAR(MathHelper::Angle(Vec2(1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(MathHelper::Angle(Vec2(-1, -0.0001f)), 3.1416927f, 1e-4f);
    // An angle just below zero must wrap round to nearly a full turn and never come out negative.
    EXPECT_GE(MathHelper::Angle(Vec2(1, -1e-7f)), 0.0f);

    // These forms return degrees and take the centre first; counter-clockwise is positive, and the
    // unsigned form gives 90 for a clockwise quarter turn too.
    EXPECT_FLOAT_EQ(MathHelper::SignedAngle2D({0, 0}, {1, 0}, {0, 1}), 90);
    EXPECT_FLOAT_EQ(MathHelper::SignedAngle2D({0, 0}, {0, 1}, {1, 0}), -90);
    EXPECT_FLOAT_EQ(MathHelper::SignedAngle2D({1, 1}, {2, 1}, {1, 2}), 90); // offsets from the centre
    EXPECT_FLOAT_EQ(MathHelper::Angle2D({0, 0}, {1, 0}, {0, -1}), 90);
    EXPECT_EQ(MathHelper::Angle2D({3, 3}, {3, 3}, {5, 1}), 0); // zero-length offset

    Vec3 signedAngles = MathHelper::SignedAngle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_FLOAT_EQ(signedAngles.x, 90);
    EXPECT_FLOAT_EQ(signedAngles.y, -90);
    EXPECT_FLOAT_EQ(signedAngles.z, 90);
    // Seen from the centre (1, 1, 1) the offsets are (0, 0, 2) and (0, 3, 0), which are at right
    // angles; in the next line one offset has no length and the result is 0, not NaN.
    EXPECT_FLOAT_EQ(MathHelper::Angle(Vec3(1, 1, 1), Vec3(1, 1, 3), Vec3(1, 4, 1)), 90);
    EXPECT_EQ(MathHelper::Angle(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 4, 1)), 0);
}

TEST(Geometry, SegmentsTouchingOverlappingAndApart) {
    struct Case {
        const char* what;
        Vec2 p1, q1, p2, q2;
        bool want;
    };
    // Segments on one line have no single crossing point, so overlap decides: 0 to 2 and 1 to 3
    // share a stretch, 0 to 1 and 2 to 3 do not.
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"collinear, overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
        {"collinear, apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"sharing only an end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"the lines cross, the segments do not", {0, 0}, {1, 0}, {3, -1}, {3, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MathHelper::Intersects(c.p1, c.q1, c.p2, c.q2), c.want);
        EXPECT_EQ(MathHelper::Intersects(c.p2, c.q2, c.p1, c.q1), c.want); // symmetric
    }
}

TEST(Geometry, GridIndexAndItsBounds) {
    // Cells are counted row by row: x + y * width = 2 + 1 * 3 = 5, the last cell of a grid 3 wide
    // and 2 high.
    EXPECT_EQ(MathHelper::Coordinates2Index(2, 1, 3, 2), 5);
    EXPECT_EQ(MathHelper::Coordinates2Index(0, 0, 3, 2), 0);
    // Each cell breaks one bound. The sum alone would not reveal it: (3, 0) would give 3, the
    // index of the valid cell (0, 1), so both coordinates are checked by themselves.
    const int outside[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (auto& cell : outside) {
        SCOPED_TRACE(cell[0] * 10 + cell[1]);
        // Caught by hand because the message is checked as well as the type.
        try {
            MathHelper::Coordinates2Index(cell[0], cell[1], 3, 2);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Index out of range");
        }
    }
}

TEST(Geometry, EnumToIntTakesAnyValue) {
    enum class Mode { A = 0, B = 7 };
    enum Plain { P0, P1, P2 };
    EXPECT_EQ(MathHelper::EnumToInt(Mode::B), 7);
    EXPECT_EQ(MathHelper::EnumToInt(P2), 2);
    // Anything that is not an enum gives -1, even an int that could have been passed straight
    // through.
    EXPECT_EQ(MathHelper::EnumToInt(7), -1);
    EXPECT_EQ(MathHelper::EnumToInt(std::string("B")), -1);
}

TEST(Geometry, MatrixInverseDeterminantAndText) {
    Matrix2x2 m(1, 2, 3, 4);
    // 1 * 4 - 2 * 3 = -2. The inverse swaps the diagonal, negates the other two and divides by
    // that: 4 / -2 = -2, -2 / -2 = 1, -3 / -2 = 1.5 and 1 / -2 = -0.5.
    EXPECT_FLOAT_EQ(m.Determinant(), -2);
    Matrix2x2 inv = m.Inverse();
    EXPECT_FLOAT_EQ(inv.M00(), -2);
    EXPECT_FLOAT_EQ(inv.M01(), 1);
    EXPECT_FLOAT_EQ(inv.M10(), 1.5f);
    EXPECT_FLOAT_EQ(inv.M11(), -0.5f);
    // The inverse undoes the matrix.
    ExpectNear(inv.MultiplyPoint(m.MultiplyPoint({5, -3})), {5, -3});
    EXPECT_EQ(m.ToString(), "1 2\n3 4");
    EXPECT_EQ(inv.ToString(), "-2 1\n1.5 -0.5");

    // A singular matrix is not checked: its inverse is not finite.
    Matrix2x2 singular = Matrix2x2(1, 2, 2, 4).Inverse();
    // The determinant is 1 * 4 - 2 * 2 = 0, so the division yields no finite value and no error is
    // raised.
    EXPECT_FALSE(std::isfinite(singular.M00()));
    // The spelling NaN is part of the expected text; the standard streams commonly print it in
    // lower case.
    EXPECT_EQ(Matrix2x2(0, 0, 0, 0).Inverse().ToString(), "NaN NaN\nNaN NaN");
}
