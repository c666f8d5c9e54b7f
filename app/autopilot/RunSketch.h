// Where each heading's run stands at a step, near enough for tests with room to spare,
// in a few operations instead of a walk: the searches use it to rule runs out before
// walking them. The yaw turns at the full rate for exactly as many steps as the run's
// own (the same float sums decide), the facing then settles on the heading (within a few
// roundings of it), and the strides are summed in a cheaper way. A spot is off by far
// less than a ten-thousandth of the farthest coordinate the plan reaches.
#pragma once

#include <array>
#include <cstdint>

#include "app/autopilot/HeadingFan.h"
#include "app/autopilot/Lanes4.h"
#include "app/autopilot/RunPlan.h"

namespace Dravik::App {

class RunSketch {
public:
    static constexpr int kHeadings = HeadingFan::kHeadings, kLanes = HeadingFan::kLanes, kGroup = HeadingFan::kGroup,
                         kSteps = HeadingFan::kSteps;
    struct Spots {
        Lanes4::Float4 posX, posZ, ballX, ballZ;
    };

    // Starts the sketch of `plan`'s runs; it is worked out when first asked.
    void Begin(const RunPlan& plan);
    // Whether the sketch holds: the carrier turns towards every heading and settles on it.
    bool Holds() const { return maxTurn_ >= 0; }
    // Where the four runs from lane `first` (a group's first) stand at `step`.
    Spots Around(int first, int step);
    // About the least distance between (x, z) and the carrier on heading `index` at steps
    // 0 to `last`.
    float Approach(int index, int last, float x, float z);

private:
    void WorkOut();
    // A carrier turning at the full rate one way all along, as far as any heading does:
    // about where it faces and stands after each step.
    struct FullTurn {
        std::array<float, kSteps> dirX{}, dirZ{}, posX{}, posZ{};
        int count = 0; // the steps any heading turns this way
    };
    void CountFullTurns(bool up);
    // The facings of a full turn, then where they take the carrier.
    void Turn(FullTurn& f, float by);
    void Stride(FullTurn& f);
    static Vec3 Facing(float yaw, uint32_t& bits, Vec3& kept);

    RunPlan plan_;
    float minTurn_ = 0, maxTurn_ = 0, stride_ = 0;
    bool known_ = false;
    uint32_t turnsYawBits_ = ~0u, turnsRateBits_ = ~0u; // what the turns were counted for
    FullTurn up_, down_;
    // Per lane: the steps turning at the full rate, which way (-1: up), where the
    // straight rest starts from and its facing.
    alignas(16) std::array<int32_t, kLanes> turning_{}, upward_{};
    alignas(16) std::array<float, kLanes> baseX_{}, baseZ_{}, dirX_{}, dirZ_{};
    bool haveDirections_ = false;
    // The facings of the carrier now and of a step's turn each way, by their yaws' bits.
    Vec3 nowFacing_, nowKept_;
    uint32_t nowBits_ = ~0u;
    std::array<Vec3, 2> byKept_{};
    std::array<uint32_t, 2> byBits_{~0u, ~0u};
};

} // namespace Dravik::App
