// Immediate debug drawing of points, circles and arrows in world space, for editor-style
// markers drawn by game components. Shown in debug builds with a window, toggled with
// F1; a release build compiles every call to nothing and a headless run ignores them.
// Calls made during a frame are drawn at the end of that frame and then forgotten.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace Dravik {

struct DebugLine {
    Vec3 a, b;
    Color color;
};

class DebugDraw {
public:
#if defined(DRAVIK_DEBUG_BUILD)
    static void Point(Vec3 at, Color color, float size = 0.25f);       // a small 3D cross, world units
    static void Circle(Vec3 centre, float radius, Color color, Vec3 normal = Vec3::Up());
    static void Arrow(Vec3 from, Vec3 direction, Color color);           // the arrow ends at from + direction
    static void Line(Vec3 a, Vec3 b, Color color);
#else
    static void Point(Vec3, Color, float = 0.25f) {}
    static void Circle(Vec3, float, Color, Vec3 = Vec3::Up()) {}
    static void Arrow(Vec3, Vec3, Color) {}
    static void Line(Vec3, Vec3, Color) {}
#endif
    // Whether calls are collected (a windowed debug run turns this on with F1).
    static void SetEnabled(bool enabled);
    static bool Enabled() { return enabled_; }
    static const std::vector<DebugLine>& Lines() { return lines_; }
    static void Clear() { lines_.clear(); }

private:
    static inline bool enabled_ = false;
    static inline std::vector<DebugLine> lines_;
};

} // namespace Dravik
