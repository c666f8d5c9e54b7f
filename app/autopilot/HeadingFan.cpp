#include "app/autopilot/HeadingFan.h"

#include "app/autopilot/Lanes4.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Dravik::App {

using namespace Foresight;
using namespace Lanes4;

void HeadingFan::Begin(const RunPlan& plan) {
    for (int i = 0; i < kLanes; ++i) {
        const auto lane = static_cast<size_t>(i);
        heading_[lane] = HeadingOf(std::min(i, kHeadings - 1)); // the padding repeats the last heading
        yaw_[lane] = plan.yawNow;
        startX_[lane] = plan.me.x;
        startZ_[lane] = plan.me.z;
    }
    laid_.fill(0);
    turning_.fill(true);
    const uint32_t yawBits = std::bit_cast<uint32_t>(plan.yawNow), rateBits = std::bit_cast<uint32_t>(plan.turnRate);
    if (yawBits != turnedYawBits_ || rateBits != turnedRateBits_) {
        turnedYawBits_ = yawBits;
        turnedRateBits_ = rateBits;
        turned_.fill(0);
    }
    minTurn_ = -plan.turnRate * kPlanStep;
    maxTurn_ = plan.turnRate * kPlanStep;
    stride_ = plan.runSpeed * kPlanStep;
    // A step adds a flat facing (y = 0) times the stride to the carrier's height, which
    // leaves it as it is; the ball rides 0.3 above it.
    ballY_ = plan.me.y + 0.3f;
}

Vec3 HeadingFan::Direction(float yaw) {
    // The sine and cosine depend on the yaw's bits alone, so a kept one is the same.
    const uint32_t bits = std::bit_cast<uint32_t>(yaw);
    Slot& s = directions_[(bits * 2654435761u) >> 24];
    if (!s.used || s.yawBits != bits) s = {bits, true, Vec3(std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad))};
    return s.dir;
}

void HeadingFan::Turn(size_t group, int step) {
    // Each lane turns as fast as the carrier can towards its heading (the clamp of a
    // single run, lane by lane). Only a yaw that moved needs its facing looked up (the
    // first step looks up all); once none in the group moves, none ever will.
    const size_t first = group * kGroup;
    const Float4 yaw = Load(yaw_.data() + first), off = Load(heading_.data() + first) - yaw;
    const Float4 turn = Select(off < minTurn_, Splat(minTurn_), Select(off > maxTurn_, Splat(maxTurn_), off));
    const Float4 next = yaw + turn;
    const Mask4 moved = Bits(next) != Bits(yaw);
    if (step > 0 && !Any(moved)) {
        turning_[group] = false;
        return;
    }
    Store(yaw_.data() + first, next);
    // Neighbours turning at the full rate share a yaw, and so a facing.
    uint32_t sameBits = 0;
    Vec3 same;
    bool haveSame = false;
    for (size_t i = 0; i < kGroup; ++i) {
        if (step > 0 && !moved[i]) continue;
        const uint32_t bits = std::bit_cast<uint32_t>(next[i]);
        if (!haveSame || bits != sameBits) same = Direction(next[i]), sameBits = bits, haveSame = true;
        dirX_[first + i] = same.x;
        dirZ_[first + i] = same.z;
    }
}

} // namespace Dravik::App
