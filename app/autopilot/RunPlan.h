// What a look ahead at the carrier's run starts from, and the moments it looks at.
#pragma once

#include <array>

#include "app/autopilot/Foresight.h"
#include "platform/core/Math.h"

namespace Dravik::App {

struct RunPlan {
    Vec3 me;          // the carrier
    Vec3 goal;        // where the run should end
    float yawNow = 0; // the carrier's facing, degrees from +z
    float lastHeading = 0; // the heading chosen last frame: changing it costs a little
    float turnRate = 270;  // degrees per second
    float runSpeed = 6;    // metres per second
};

namespace PlanClock {

// The moments of the plan, every kPlanStep seconds, counted up in steps as the carrier's
// clock would be (a float sum, not a product: the same values a step-by-step run has).
struct Moments {
    std::array<float, 64> at{};
    int count = 0;
    constexpr Moments() {
        using namespace Foresight;
        for (float t = kPlanStep; t <= kPlanSeconds + 1e-4f && count < static_cast<int>(at.size()); t += kPlanStep)
            at[static_cast<size_t>(count++)] = t;
    }
};
inline constexpr Moments kMoments{};
inline constexpr int kSteps = kMoments.count;
inline float TimeAt(int step) { return kMoments.at[static_cast<size_t>(step)]; }

} // namespace PlanClock
} // namespace Dravik::App
