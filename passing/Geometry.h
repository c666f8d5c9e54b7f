// Plane and space geometry of the pass: projections, angles seen from a centre, the
// circle through three points, segment and line intersections, a grid index. Pure
// functions on single-precision vectors; degenerate input comes back as a flag or a
// documented value (NaN, infinity, a zero circle), never as an error, except a grid
// index outside the grid. Called by the pass arc and the draggable element.
#pragma once

#include <string>
#include <type_traits>

#include "platform/core/Math.h"

namespace Dravik::Source {

// A 2x2 matrix, row major.
class Matrix2x2 {
public:
    Matrix2x2(float m00, float m01, float m10, float m11) : _m00(m00), _m01(m01), _m10(m10), _m11(m11) {}

    float Determinant() const { return _m00 * _m11 - _m01 * _m10; }
    // No check for a zero determinant: the entries become infinite or NaN.
    Matrix2x2 Inverse() const;
    Vec2 MultiplyPoint(Vec2 point) const { return {point.x * _m00 + point.y * _m01, point.x * _m10 + point.y * _m11}; }
    // "m00 m01\nm10 m11", each value in its shortest round-trip form.
    std::string ToString() const;

    float M00() const { return _m00; }
    float M01() const { return _m01; }
    float M10() const { return _m10; }
    float M11() const { return _m11; }

private:
    float _m00, _m01, _m10, _m11;
};

// A perpendicular bisector as y = a*x + b, or the vertical line x = d.x when v is set.
struct Line {
    Vec3 d;        // midpoint of the chord it was built from, z = 0
    float a = 0;   // slope; 0 when vertical
    float b = 0;   // intercept; 0 when vertical
    bool v = false; // vertical
};

class MathHelper {
public:
    // The point nearest to p on the line p0-p1, clamped per axis to the segment's box.
    static Vec2 ProjectPoint(Vec2 p, Vec2 p0, Vec2 p1);
    // Direction angle of p from +x, radians in [0, 2*pi).
    static float Angle(Vec2 p);
    // Unsigned degrees between (to - center) and (from - center); 0 for a zero offset.
    static float Angle2D(Vec2 center, Vec2 to, Vec2 from);
    // Signed degrees from (to - center) to (from - center), counter-clockwise positive.
    static float SignedAngle2D(Vec2 center, Vec2 to, Vec2 from);
    // Signed degrees from (from - center) to (to - center) about right, up and forward.
    static Vec3 SignedAngle(Vec3 center, Vec3 to, Vec3 from);
    // Unsigned degrees between (to - center) and (from - center).
    static float Angle(Vec3 center, Vec3 to, Vec3 from);
    // Row-major cell index; throws std::out_of_range("Index out of range") outside the grid.
    static int Coordinates2Index(int column, int row, int columns, int rows);
    // The integer of an enumeration value; -1 for a value of any other type.
    template <class T>
    static int EnumToInt(const T& someEnum) {
        if constexpr (std::is_enum_v<T>) return static_cast<int>(someEnum);
        else return -1;
    }
    // Circle through three points from slope-intercept bisectors. False (radius 0,
    // center (0, 0)) when the bisectors are parallel.
    static bool FindCircleByThreePoints(Vec2 p1, Vec2 p2, Vec2 p3, float& radius, Vec2& center);
    // Segments p1-q1 and p2-q2 touch or cross (end points and collinear overlaps count).
    static bool Intersects(Vec2 p1, Vec2 q1, Vec2 p2, Vec2 q2);
    // Lines p1->p2 and p3->p4. Parallel distinct lines: both flags false and NaN points.
    // close_p1 / close_p2: on each segment, the point nearest to where the lines cross.
    static void FindIntersection(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4, bool& lines_intersect, bool& segments_intersect,
                                 Vec2& intersection, Vec2& close_p1, Vec2& close_p2);
    // Circumcircle from perpendicular bisectors (the pass arc). False (radius 0, center
    // (0, 0)) for three points on one line; three equal points give NaN and true.
    static bool FindCircle(Vec2 a, Vec2 b, Vec2 c, float& radius, Vec2& center);
    // The perpendicular bisector of d0-d1.
    static Line GetLine(Vec2 d0, Vec2 d1);
};

} // namespace Dravik::Source
