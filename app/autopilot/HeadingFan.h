// Every heading's run laid out side by side, step by step: where the carrier and the ball
// stand on each heading and which way the carrier faces. The heading search reads the
// runs several times (a quick look for certain losses, then full runs of the likeliest);
// laying them out once, a lane per heading in groups of four, lets the compiler step four
// headings at a time, and a group is laid out only as far as it is read. Each lane goes
// through the operations a single run goes through, in the same order, so its positions
// have the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "app/autopilot/Lanes4.h"
#include "app/autopilot/RunPlan.h"
#include "platform/core/Math.h"

namespace Dravik::App {

class HeadingFan {
public:
    static constexpr int kHeadings = 25; // -90 to 90 degrees, 7.5 apart
    static constexpr int kGroup = 4;     // lanes stepped at once
    static constexpr int kLanes = 28;    // the headings in whole groups
    static constexpr int kSteps = PlanClock::kSteps;
    static float HeadingOf(int index) { return static_cast<float>(index - kHeadings / 2) * 7.5f; }

    using Lanes = std::array<float, kLanes>;
    // One moment of every run (of the groups laid out that far).
    struct Step {
        alignas(16) Lanes yaw;
        alignas(16) Lanes dirX, dirZ;   // the facing, a unit vector on the ground
        alignas(16) Lanes posX, posZ;   // the carrier
        alignas(16) Lanes ballX, ballZ; // the ball, in front of it
    };

    // Starts the runs of `plan`; nothing is laid out yet.
    void Begin(const RunPlan& plan);
    // Lays out the group holding `lane` up to `count` steps (at most kSteps); the steps
    // laid out already stay.
    void LayOut(int lane, int count) {
        const auto group = static_cast<size_t>(lane / kGroup);
        while (laid_[group] < count) LayOutNext(group);
    }
    const Step& At(int step) const { return steps_[static_cast<size_t>(step)]; }
    // The carrier never leaves the ground it stands on: every facing is flat.
    float BallY() const { return ballY_; }
    // The unit facing of `yaw` (degrees from +z), kept from frame to frame.
    Vec3 Direction(float yaw);
    // The unit facing of heading `index`: the same as Direction(HeadingOf(index)).
    Vec3 HeadingDirection(int index) {
        auto& kept = headingDirections_[static_cast<size_t>(index)];
        if (!kept.first) kept = {true, Direction(HeadingOf(index))};
        return kept.second;
    }

private:
    // Inline: the searches lay out a step of a group between tests of the same group,
    // and the call would cost as much as the step.
    void LayOutNext(size_t group) {
        using namespace Lanes4;
        const size_t first = group * kGroup;
        const int k = laid_[group]++;
        Step& s = steps_[static_cast<size_t>(k)];
        if (k < turned_[group]) {
            // Laid out before for the same facing and turn rate: the yaws and facings
            // this step holds are the ones a turn would give.
            Store(dirX_.data() + first, Load(s.dirX.data() + first));
            Store(dirZ_.data() + first, Load(s.dirZ.data() + first));
            Store(yaw_.data() + first, Load(s.yaw.data() + first));
            if (k + 1 == turned_[group]) turning_[group] = turningAfter_[group];
        } else {
            if (turning_[group]) Turn(group, k);
            turned_[group] = k + 1;
            turningAfter_[group] = turning_[group];
        }
        // Then step: the carrier by the stride along its facing, the ball ahead of it
        // (the + 0 is the ball's lift's x and z, kept so the bits are those of the
        // vector sum).
        const float* fromX = k > 0 ? steps_[static_cast<size_t>(k - 1)].posX.data() : startX_.data();
        const float* fromZ = k > 0 ? steps_[static_cast<size_t>(k - 1)].posZ.data() : startZ_.data();
        const Float4 dirX = Load(dirX_.data() + first), dirZ = Load(dirZ_.data() + first);
        const Float4 posX = Load(fromX + first) + dirX * stride_, posZ = Load(fromZ + first) + dirZ * stride_;
        Store(s.yaw.data() + first, Load(yaw_.data() + first));
        Store(s.dirX.data() + first, dirX);
        Store(s.dirZ.data() + first, dirZ);
        Store(s.posX.data() + first, posX);
        Store(s.posZ.data() + first, posZ);
        Store(s.ballX.data() + first, (posX + dirX * Foresight::kBallAhead) + 0.0f);
        Store(s.ballZ.data() + first, (posZ + dirZ * Foresight::kBallAhead) + 0.0f);
    }
    void Turn(size_t group, int step);

    Lanes heading_{}, startX_{}, startZ_{};
    Lanes yaw_{}, dirX_{}, dirZ_{}; // as of the last step laid out
    float minTurn_ = 0, maxTurn_ = 0, stride_ = 0, ballY_ = 0;
    std::array<int, kLanes / kGroup> laid_{};
    // Per group, how many steps hold the yaws and facings of the runs from the facing
    // and turn rate these bits stand for (they depend on nothing else), and whether
    // its yaws still turned after the last of them.
    uint32_t turnedYawBits_ = ~0u, turnedRateBits_ = ~0u;
    std::array<int, kLanes / kGroup> turned_{};
    std::array<bool, kLanes / kGroup> turningAfter_{};
    // Per group, whether a yaw may still turn: once a yaw stays put for a step it stays
    // put for good (the next yaw depends on it alone), and so does its facing.
    std::array<bool, kLanes / kGroup> turning_{};
    std::array<Step, kSteps> steps_{};

    // Unit directions by the bits of their yaw (the headings settle at the same 25
    // angles each frame, and the sine and cosine depend on the bits alone).
    struct Slot {
        uint32_t yawBits = 0;
        bool used = false;
        Vec3 dir;
    };
    std::array<Slot, 256> directions_{};
    std::array<std::pair<bool, Vec3>, kHeadings> headingDirections_{};
};

} // namespace Dravik::App
