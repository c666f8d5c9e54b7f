#include "platform/render/DebugDraw.h"

#include <cmath>

namespace Dravik {

void DebugDraw::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) lines_.clear();
}

#if defined(DRAVIK_DEBUG_BUILD)
void DebugDraw::Line(Vec3 a, Vec3 b, Color color) {
    if (enabled_) lines_.push_back({a, b, color});
}

void DebugDraw::Point(Vec3 at, Color color, float size) {
    if (!enabled_) return;
    float h = size * 0.5f;
    Line(at - Vec3{h, 0, 0}, at + Vec3{h, 0, 0}, color);
    Line(at - Vec3{0, h, 0}, at + Vec3{0, h, 0}, color);
    Line(at - Vec3{0, 0, h}, at + Vec3{0, 0, h}, color);
}

void DebugDraw::Circle(Vec3 centre, float radius, Color color, Vec3 normal) {
    if (!enabled_) return;
    Quat q = Quat::FromToRotation(Vec3::Up(), normal.SqrLength() > 0 ? normal : Vec3::Up());
    const int n = 32;
    Vec3 prev = centre + q * Vec3{radius, 0, 0};
    for (int i = 1; i <= n; ++i) {
        float a = 2 * kPi * i / n;
        Vec3 p = centre + q * Vec3{radius * std::cos(a), 0, radius * std::sin(a)};
        Line(prev, p, color);
        prev = p;
    }
}

void DebugDraw::Arrow(Vec3 from, Vec3 direction, Color color) {
    if (!enabled_) return;
    Vec3 to = from + direction;
    Line(from, to, color);
    float len = direction.Length();
    if (len <= 0) return;
    Vec3 d = direction / len;
    Vec3 side = Vec3::Cross(d, std::fabs(d.y) > 0.9f ? Vec3::Right() : Vec3::Up()).Normalized();
    float head = len * 0.2f;
    Line(to, to - d * head + side * head * 0.5f, color);
    Line(to, to - d * head - side * head * 0.5f, color);
}
#endif

} // namespace Dravik
