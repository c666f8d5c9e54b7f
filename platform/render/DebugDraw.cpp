/*
 * Gathers world-space drawing calls into two static lists: one of shapes as they were asked for,
 * one of the line segments they break into. Each drawing method first passes BeginCall, which
 * refuses the call or, on the first call of a new frame, empties both lists and stamps them with
 * the frame number. The getters compare that stamp with the current frame, so a stale list reads
 * as empty even before it is cleared.
 */
#include "platform/render/DebugDraw.h"

#include <cmath>

#include "platform/core/Application.h"
#include "platform/scene/Scene.h"

namespace Dravik {

namespace {
const std::vector<DebugLine> kNoLines;
const std::vector<DebugShape> kNoShapes;
} // namespace

bool DebugDraw::Enabled() { return shown_ && Application::IsEditor(); }

bool DebugDraw::BeginCall() {
    if (!Enabled()) return false;
    if (frame_ != Scene::FramesEver()) {
        Clear();
        frame_ = Scene::FramesEver();
    }
    return true;
}

const std::vector<DebugLine>& DebugDraw::Lines() { return frame_ == Scene::FramesEver() ? lines_ : kNoLines; }

const std::vector<DebugShape>& DebugDraw::Shapes() { return frame_ == Scene::FramesEver() ? shapes_ : kNoShapes; }

void DebugDraw::Clear() {
    lines_.clear();
    shapes_.clear();
}

void DebugDraw::Line(Vec3 a, Vec3 b, Color color) {
    if (!BeginCall()) return;
    shapes_.push_back({DebugShape::Kind::Line, a, b, 0, color});
    lines_.push_back({a, b, color});
}

void DebugDraw::Point(Vec3 at, Color color, float size) {
    if (!BeginCall()) return;
    shapes_.push_back({DebugShape::Kind::Point, at, {}, size, color});
    const float h = size * 0.5f;
    lines_.push_back({at - Vec3{h, 0, 0}, at + Vec3{h, 0, 0}, color});
    lines_.push_back({at - Vec3{0, h, 0}, at + Vec3{0, h, 0}, color});
    lines_.push_back({at - Vec3{0, 0, h}, at + Vec3{0, 0, h}, color});
}

void DebugDraw::Circle(Vec3 centre, float radius, Color color, Vec3 normal) {
    if (!BeginCall()) return;
    shapes_.push_back({DebugShape::Kind::Circle, centre, normal, radius, color});
    const Quat q = Quat::FromToRotation(Vec3::Up(), normal.SqrLength() > 0 ? normal : Vec3::Up());
    const int n = 48;
    Vec3 prev = centre + q * Vec3{radius, 0, 0};
    for (int i = 1; i <= n; ++i) {
        // 48 steps of 7.5 degrees; at i = 48 the angle is a full turn, so the last segment closes
        // the ring.
        const float a = 2 * kPi * i / n;
        const Vec3 p = centre + q * Vec3{radius * std::cos(a), 0, radius * std::sin(a)};
        lines_.push_back({prev, p, color});
        prev = p;
    }
}

void DebugDraw::Arrow(Vec3 from, Vec3 direction, Color color) {
    if (!BeginCall()) return;
    shapes_.push_back({DebugShape::Kind::Arrow, from, direction, 0, color});
    const Vec3 to = from + direction;
    lines_.push_back({from, to, color});
    const float len = direction.Length();
    // A zero direction keeps its shape and its zero-length segment, but must stop before the
    // division.
    if (len <= 0) return;
    const Vec3 d = direction / len;
    // Four barbs on two crossing sides: the head shows from above as from the side, and
    // an arrow pointing straight down still reads as an X over what it marks.
    const Vec3 side = Vec3::Cross(d, std::fabs(d.y) > 0.9f ? Vec3::Right() : Vec3::Up()).Normalized();
    const Vec3 other = Vec3::Cross(d, side).Normalized();
    // An arrow 2 units long gets a head of 0.4: each barb ends 0.4 back from the tip and 0.2 to
    // its side.
    const float head = len * 0.2f;
    for (const Vec3 barb : {side, side * -1.0f, other, other * -1.0f})
        lines_.push_back({to, to - d * head + barb * head * 0.5f, color});
}

} // namespace Dravik
