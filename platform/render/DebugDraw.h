// The designer drawing: points, circles, arrows and lines in world space that game
// components draw from their OnDesignerDraw hook while the game runs inside the level
// editor. The renderer draws them as lines on top of the scene; tests read them back as
// a list of shapes. Outside the editor (or hidden with F1) every call is ignored.
// The first call of a frame replaces what the previous frame drew, and a frame that
// draws nothing shows nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace Dravik {

struct DebugLine {
    Vec3 a, b;
    Color color;
};

// One call as it was made, for tests and tools that ask what was drawn.
struct DebugShape {
    enum class Kind { Point, Circle, Arrow, Line };
    Kind kind = Kind::Line;
    Vec3 at;     // the point, the circle's centre, the arrow's or the line's start
    Vec3 vector; // the circle's normal, the arrow's direction (its length is the arrow's), the line's end
    float size = 0; // the point's size or the circle's radius, world units; 0 otherwise
    Color color;
};

class DebugDraw {
public:
    static constexpr float kPointSize = 0.5f; // world units across a point's cross

    static void Point(Vec3 at, Color color, float size = kPointSize); // a small 3D cross
    static void Circle(Vec3 centre, float radius, Color color, Vec3 normal = Vec3::Up());
    static void Arrow(Vec3 from, Vec3 direction, Color color); // ends at from + direction
    static void Line(Vec3 a, Vec3 b, Color color);

    // Calls are kept while the game runs inside the editor and the drawing is shown
    // (F1 hides and shows it again).
    static bool Enabled();
    static void SetEnabled(bool shown) { shown_ = shown; }
    // What this frame drew so far (empty when it drew nothing yet).
    static const std::vector<DebugLine>& Lines();
    static const std::vector<DebugShape>& Shapes();
    static void Clear();

private:
    static bool BeginCall(); // false when the call is ignored; starts a new frame's list
    static inline bool shown_ = true;
    static inline uint64_t frame_ = 0; // the frame the lists belong to
    static inline std::vector<DebugLine> lines_;
    static inline std::vector<DebugShape> shapes_;
};

} // namespace Dravik
