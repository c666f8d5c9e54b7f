// What the autopilot assumes when it looks ahead, learnt by watching the opponents:
// they notice a ball that comes this close and run at it about this fast.
#pragma once

#include <algorithm>

#include "app/autopilot/AutopilotView.h"
#include "platform/core/Math.h"

namespace Dravik::App::Foresight {

constexpr float kNoticeRadius = 7.5f;
constexpr float kChaseSpeed = 4.5f;
constexpr float kTouch = 0.95f;      // ball or carrier this close to an opponent is lost
constexpr float kComfort = 2.2f;     // closer than this costs a little
constexpr float kBallAhead = 0.6f;   // the ball sits this far in front of the carrier
constexpr float kPlanSeconds = 1.2f; // how far ahead a heading is tried
constexpr float kPlanStep = 0.05f;

// The speed an opponent is assumed to run at: at least as fast as it was seen running.
inline float ChaseSpeed(Vec3 velocity) { return std::max(kChaseSpeed, velocity.Length() * 1.1f); }

// Where an opponent will be `t` seconds from now while the ball is at `ballNow`: where
// it was running, or, once the ball is within notice and chase, up to the ball.
inline Vec3 Predict(const AutopilotView::Opponent& o, Vec3 ballNow, float t) {
    Vec3 p = o.position + o.velocity * t;
    const Vec3 toBall(ballNow.x - o.position.x, 0, ballNow.z - o.position.z);
    const float speed = o.speed;
    if (toBall.Length() < kNoticeRadius + speed * t) {
        const float reach = std::min(speed * t, std::max(0.0f, toBall.Length() - 0.1f));
        p = o.position + toBall.Normalized() * reach;
    }
    return p;
}

// Distance on the ground.
inline float Flat(Vec3 a, Vec3 b) { return Vec2(a.x - b.x, a.z - b.z).Length(); }
inline float FlatSquared(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
// How far from where it stands a prediction of `o` can put it per second of the plan
// (its chase speed or the speed it was seen running at, with room for rounding).
inline float ReachSpeed(const AutopilotView::Opponent& o) {
    return std::max(std::fabs(o.speed), Vec2(o.velocity.x, o.velocity.z).Length()) * 1.0001f;
}

} // namespace Dravik::App::Foresight
