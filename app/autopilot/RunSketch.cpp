#include "app/autopilot/RunSketch.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/autopilot/Foresight.h"

namespace Dravik::App {

using namespace Lanes4;

void RunSketch::Begin(const RunPlan& plan) {
    plan_ = plan;
    // The turn and the stride of a step as the runs work them out.
    minTurn_ = -plan.turnRate * Foresight::kPlanStep;
    maxTurn_ = plan.turnRate * Foresight::kPlanStep;
    stride_ = plan.runSpeed * Foresight::kPlanStep;
    known_ = false;
}

Vec3 RunSketch::Facing(float yaw, uint32_t& bits, Vec3& kept) {
    // Kept by the bits of the yaw: the turn of a step stays the same from frame to frame,
    // and so does the carrier's facing while it runs straight.
    const uint32_t b = std::bit_cast<uint32_t>(yaw);
    if (b != bits) {
        bits = b;
        kept = {std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad)};
    }
    return kept;
}

void RunSketch::CountFullTurns(bool up) {
    // A run turns at the full rate at a step while the clamp of its turn holds for the
    // yaw it has then, as the run's own steps test it (the same sums); the first step it
    // does not, it turns the rest of the way onto the heading. The yaws only move one
    // way and the headings are in order, so each heading's count starts from the last.
    const float by = up ? maxTurn_ : minTurn_;
    auto full = [&](float heading, float yaw) {
        const float o = heading - yaw;
        return up ? !(o < minTurn_) && o > maxTurn_ : o < minTurn_;
    };
    int k = 0;
    float yaw = plan_.yawNow; // after k full turns
    for (int n = 0; n < kHeadings; ++n) {
        const int i = up ? n : kHeadings - 1 - n;
        const float heading = HeadingFan::HeadingOf(i);
        if (!full(heading, plan_.yawNow)) continue;
        while (k < kSteps && full(heading, yaw)) ++k, yaw = yaw + by;
        turning_[static_cast<size_t>(i)] = k;
        upward_[static_cast<size_t>(i)] = up ? -1 : 0;
    }
    (up ? up_ : down_).count = k; // the farthest any heading turns this way
}

void RunSketch::Turn(FullTurn& f, float by) {
    // The facing turns by the same angle each step: a rotation of the last facing
    // instead of a sine and a cosine per step.
    const Vec3 turn = Facing(by, byBits_[by < 0], byKept_[by < 0]);
    const float c = turn.z, s = turn.x;
    float x = nowFacing_.x, z = nowFacing_.z;
    for (size_t k = 0; k < static_cast<size_t>(f.count); ++k) {
        const float nx = x * c + z * s, nz = z * c - x * s;
        x = nx, z = nz;
        f.dirX[k] = x, f.dirZ[k] = z;
    }
}

void RunSketch::Stride(FullTurn& f) {
    float px = plan_.me.x, pz = plan_.me.z;
    for (size_t k = 0; k < static_cast<size_t>(f.count); ++k) {
        px += f.dirX[k] * stride_;
        pz += f.dirZ[k] * stride_;
        f.posX[k] = px, f.posZ[k] = pz;
    }
}

void RunSketch::WorkOut() {
    known_ = true;
    if (!haveDirections_) {
        for (int i = 0; i < kLanes; ++i) {
            const float h = HeadingFan::HeadingOf(std::min(i, kHeadings - 1)) * kDeg2Rad;
            dirX_[static_cast<size_t>(i)] = std::sin(h);
            dirZ_[static_cast<size_t>(i)] = std::cos(h);
        }
        haveDirections_ = true;
    }
    // How the runs turn depends on the facing and the turn rate alone: kept while their
    // bits stay (the carrier often runs on with the same facing).
    const uint32_t yawBits = std::bit_cast<uint32_t>(plan_.yawNow), rateBits = std::bit_cast<uint32_t>(plan_.turnRate);
    const bool sameTurns = yawBits == turnsYawBits_ && rateBits == turnsRateBits_;
    if (!sameTurns) {
        turnsYawBits_ = yawBits;
        turnsRateBits_ = rateBits;
        turning_.fill(0);
        upward_.fill(0);
        CountFullTurns(true);
        CountFullTurns(false);
        if (up_.count > 0 || down_.count > 0) nowFacing_ = Facing(plan_.yawNow, nowBits_, nowKept_);
        Turn(up_, maxTurn_);
        Turn(down_, minTurn_);
    }
    Stride(up_);
    Stride(down_);
    for (size_t i = 0; i < static_cast<size_t>(kHeadings); ++i) {
        const int k = turning_[i];
        const FullTurn& f = upward_[i] ? up_ : down_;
        baseX_[i] = k > 0 ? f.posX[static_cast<size_t>(k - 1)] : plan_.me.x;
        baseZ_[i] = k > 0 ? f.posZ[static_cast<size_t>(k - 1)] : plan_.me.z;
    }
    for (size_t i = kHeadings; i < static_cast<size_t>(kLanes); ++i) { // the padding repeats the last heading
        turning_[i] = turning_[kHeadings - 1];
        upward_[i] = upward_[kHeadings - 1];
        baseX_[i] = baseX_[kHeadings - 1];
        baseZ_[i] = baseZ_[kHeadings - 1];
    }
}

RunSketch::Spots RunSketch::Around(int first, int step) {
    if (!known_) WorkOut();
    const auto at = static_cast<size_t>(first);
    const Mask4 turning = Load(turning_.data() + at), upward = Load(upward_.data() + at);
    // Straight on from where the full turn ends...
    const Float4 run = stride_ * __builtin_convertvector(step + 1 - turning, Float4);
    Float4 dirX = Load(dirX_.data() + at), dirZ = Load(dirZ_.data() + at);
    Float4 x = Load(baseX_.data() + at) + dirX * run, z = Load(baseZ_.data() + at) + dirZ * run;
    // ...or still on it.
    const Mask4 still = step < turning;
    if (Any(still)) {
        const auto k = static_cast<size_t>(step);
        const Mask4 up = still & upward, down = still & ~upward;
        x = Select(up, Splat(up_.posX[k]), Select(down, Splat(down_.posX[k]), x));
        z = Select(up, Splat(up_.posZ[k]), Select(down, Splat(down_.posZ[k]), z));
        dirX = Select(up, Splat(up_.dirX[k]), Select(down, Splat(down_.dirX[k]), dirX));
        dirZ = Select(up, Splat(up_.dirZ[k]), Select(down, Splat(down_.dirZ[k]), dirZ));
    }
    return {x, z, x + dirX * Foresight::kBallAhead, z + dirZ * Foresight::kBallAhead};
}

float RunSketch::Approach(int index, int last, float x, float z) {
    if (!known_) WorkOut();
    // The steps turning at the full rate one by one, then the straight line of the rest
    // (its nearest point, which is no farther than its nearest step).
    const auto lane = static_cast<size_t>(index);
    const int turning = turning_[lane];
    const FullTurn& f = upward_[lane] ? up_ : down_;
    float least = INFINITY;
    for (size_t k = 0; k < static_cast<size_t>(std::clamp(last + 1, 0, turning)); ++k) {
        const float dx = f.posX[k] - x, dz = f.posZ[k] - z;
        least = std::min(least, dx * dx + dz * dz);
    }
    if (last >= turning) {
        const float dirX = dirX_[lane], dirZ = dirZ_[lane];
        const float from = stride_, to = stride_ * static_cast<float>(last + 1 - turning);
        const float along =
            std::clamp((x - baseX_[lane]) * dirX + (z - baseZ_[lane]) * dirZ, std::min(from, to), std::max(from, to));
        const float dx = baseX_[lane] + dirX * along - x, dz = baseZ_[lane] + dirZ * along - z;
        least = std::min(least, dx * dx + dz * dz);
    }
    return std::sqrt(least);
}

} // namespace Dravik::App
