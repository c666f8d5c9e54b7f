/*
 * Solves small plane-geometry problems in closed form and keeps no state, so calls may come in any
 * order. The two circle solvers rest on different forms of the bisector: FindCircleByThreePoints
 * uses slope-intercept lines from GetLine and must branch on vertical ones, while FindCircle takes
 * two points per bisector and hands them to FindIntersection. ProjectPoint solves a 2x2 system
 * through Matrix2x2.
 */
#include "passing/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dravik::Source {
namespace {

// |y - x| below a millionth of the larger magnitude (or a few denormals near zero).
bool Approximately(float x, float y) {
    float scale = std::max(std::fabs(x), std::fabs(y));
    return std::fabs(y - x) < std::max(0.000001f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

std::string FloatText(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    // to_chars writes no terminating zero, so the string is built from the range up to res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Sign of the cross product of p->q and q->r: 0 for collinear points, 1 for a clockwise turn, 2
// for counter-clockwise (y up). (0,0), (1,0), (1,1) gives val = -1, hence 2.
int Orientation(Vec2 p, Vec2 q, Vec2 r) {
    float val = (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
    if (val == 0) return 0;
    return val > 0 ? 1 : 2;
}

// q lies in the closed box of p and r.
bool OnSegment(Vec2 p, Vec2 q, Vec2 r) {
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}

} // namespace

Matrix2x2 Matrix2x2::Inverse() const {
    float k = 1.0f / (_m00 * _m11 - _m01 * _m10);
    return Matrix2x2(_m11 * k, -(_m01 * k), -(_m10 * k), _m00 * k);
}

std::string Matrix2x2::ToString() const {
    return FloatText(_m00) + " " + FloatText(_m01) + "\n" + FloatText(_m10) + " " + FloatText(_m11);
}

Vec2 MathHelper::ProjectPoint(Vec2 p, Vec2 p0, Vec2 p1) {
    // A level line has slope 0, which would make 1/m below infinite, so it is answered directly.
    if (Approximately(p0.y, p1.y)) return {Clamp(p.x, std::min(p0.x, p1.x), std::max(p0.x, p1.x)), p0.y};
    // Row 0: the perpendicular through p; row 1: the line through p0 and p1.
    float m = std::tan(std::atan2(p1.y - p0.y, p1.x - p0.x));
    // Both rows have the form A*x + B*y = r. For p (2,0) on the line (0,0)-(2,2), m is 1, the rows
    // are x + y = 2 and -2x + 2y = 0, and the solution is (1,1).
    Matrix2x2 system(1.0f / m, 1.0f, p0.y - p1.y, p1.x - p0.x);
    Vec2 r(p.y + p.x * (1.0f / m), p0.y * p1.x - p0.x * p1.y);
    Vec2 s = system.Inverse().MultiplyPoint(r);
    return {Clamp(s.x, std::min(p0.x, p1.x), std::max(p0.x, p1.x)), Clamp(s.y, std::min(p0.y, p1.y), std::max(p0.y, p1.y))};
}

// atan2 gives negative angles below the x axis; Repeat wraps them up a full turn, so (0,-1)
// becomes about 4.712 instead of -1.571.
float MathHelper::Angle(Vec2 p) { return Repeat(std::atan2(p.y, p.x), 6.2831855f); }

float MathHelper::Angle2D(Vec2 center, Vec2 to, Vec2 from) { return Vec2::Angle(to - center, from - center); }

float MathHelper::SignedAngle2D(Vec2 center, Vec2 to, Vec2 from) {
    return Vec2::SignedAngle(to - center, from - center);
}

Vec3 MathHelper::SignedAngle(Vec3 center, Vec3 to, Vec3 from) {
    Vec3 u = from - center, w = to - center;
    return {Vec3::SignedAngle(u, w, Vec3::Right()), Vec3::SignedAngle(u, w, Vec3::Up()),
            Vec3::SignedAngle(u, w, Vec3::Forward())};
}

float MathHelper::Angle(Vec3 center, Vec3 to, Vec3 from) { return Vec3::Angle(to - center, from - center); }

int MathHelper::Coordinates2Index(int column, int row, int columns, int rows) {
    if (row < 0 || column < 0 || row >= rows || column >= columns) throw std::out_of_range("Index out of range");
    return column + row * columns;
}

Line MathHelper::GetLine(Vec2 d0, Vec2 d1) {
    Line line;
    Vec2 mid((d0.x + d1.x) * 0.5f, (d0.y + d1.y) * 0.5f);
    line.d = Vec3(mid.x, mid.y, 0);
    line.v = d0.y == d1.y; // a horizontal chord has a vertical bisector
    if (line.v) return line;
    if (d0.x == d1.x) {    // a vertical chord has a horizontal bisector
        line.b = mid.y;
        return line;
    }
    // Negative reciprocal of the chord's slope. Chord (0,0)-(2,2) has slope 1 and midpoint (1,1),
    // so a = -1 and b = 2.
    line.a = -1.0f / ((d0.y - d1.y) / (d0.x - d1.x));
    line.b = mid.y - mid.x * line.a;
    return line;
}

bool MathHelper::FindCircleByThreePoints(Vec2 p1, Vec2 p2, Vec2 p3, float& radius, Vec2& center) {
    Line l0 = GetLine(p1, p2), l1 = GetLine(p2, p3);
    // Parallel means two vertical bisectors or exactly equal slopes; there is no tolerance.
    if ((l0.v && l1.v) || (!l0.v && !l1.v && l0.a == l1.a)) {
        radius = 0;
        center = Vec2(0, 0);
        return false;
    }
    // At most one bisector is vertical here. It fixes x, and the other line's equation then gives
    // y.
    if (l0.v || l1.v) {
        const Line& vertical = l0.v ? l0 : l1;
        const Line& other = l0.v ? l1 : l0;
        center.x = vertical.d.x;
        center.y = center.x * other.a + other.b;
    } else {
        center.x = (l1.b - l0.b) / (l0.a - l1.a);
        center.y = center.x * l0.a + l0.b;
    }
    float dx = p1.x - center.x, dy = p1.y - center.y;
    radius = std::sqrt(dx * dx + dy * dy);
    return true;
}

bool MathHelper::Intersects(Vec2 p1, Vec2 q1, Vec2 p2, Vec2 q2) {
    int o1 = Orientation(p1, q1, p2), o2 = Orientation(p1, q1, q2);
    int o3 = Orientation(p2, q2, p1), o4 = Orientation(p2, q2, q1);
    // Each segment's end points lie on different sides of the other's line, or one end lies on it.
    if (o1 != o2 && o3 != o4) return true;
    // Orientation 0 only says the point is on the infinite line; the box test decides whether it
    // is on the segment.
    return (o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, q2, q1)) ||
           (o3 == 0 && OnSegment(p2, p1, q2)) || (o4 == 0 && OnSegment(p2, q1, q2));
}

void MathHelper::FindIntersection(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4, bool& lines_intersect, bool& segments_intersect,
                                  Vec2& intersection, Vec2& close_p1, Vec2& close_p2) {
    Vec2 d12 = p2 - p1, d34 = p4 - p3;
    float den = d12.y * d34.x - d12.x * d34.y;
    float t1 = ((p1.x - p3.x) * d34.y + (p3.y - p1.y) * d34.x) / den;
    if (std::isinf(t1)) {
        // Parallel, distinct lines. Coinciding lines give 0/0 = NaN and fall through.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        lines_intersect = false;
        segments_intersect = false;
        intersection = close_p1 = close_p2 = Vec2(nan, nan);
        return;
    }
    // Coinciding lines arrive here with a NaN t1: this flag is still true, the intersection is
    // NaN, and the comparisons below make segments_intersect false.
    lines_intersect = true;
    intersection = p1 + d12 * t1;
    // t1 and t2 are fractions along each segment. (0,0)->(2,0) against (1,-1)->(1,1) gives den =
    // -4 and t1 = t2 = 0.5, so they cross at (1,0).
    float t2 = (d12.y * (p3.x - p1.x) + d12.x * (p1.y - p3.y)) / -den;
    segments_intersect = t1 >= 0 && t1 <= 1 && t2 >= 0 && t2 <= 1;
    t1 = t1 < 0 ? 0 : (t1 > 1 ? 1 : t1); // NaN stays NaN
    t2 = t2 < 0 ? 0 : (t2 > 1 ? 1 : t2);
    close_p1 = p1 + d12 * t1;
    close_p2 = p3 + d34 * t2;
}

bool MathHelper::FindCircle(Vec2 a, Vec2 b, Vec2 c, float& radius, Vec2& center) {
    // A second point on each bisector: the chord turned a quarter counter-clockwise,
    // added to its midpoint.
    Vec2 m1((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    Vec2 e1 = m1 + Vec2(-(b.y - a.y), b.x - a.x);
    Vec2 m2((b.x + c.x) * 0.5f, (b.y + c.y) * 0.5f);
    Vec2 e2 = m2 + Vec2(-(c.y - b.y), c.x - b.x);
    bool linesIntersect = false, segmentsIntersect = false;
    Vec2 intersection, close1, close2;
    FindIntersection(m1, e1, m2, e2, linesIntersect, segmentsIntersect, intersection, close1, close2);
    // Only the line flag matters, because the centre may lie beyond the short pieces m1-e1 and
    // m2-e2. For (1,0), (0,1), (-1,0) the bisectors meet at (0,0), giving radius 1.
    if (!linesIntersect) {
        center = Vec2(0, 0);
        radius = 0;
        return false;
    }
    center = intersection;
    radius = std::sqrt((center.x - a.x) * (center.x - a.x) + (center.y - a.y) * (center.y - a.y));
    return true;
}

} // namespace Dravik::Source
