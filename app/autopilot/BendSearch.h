// The bend of a pass or a shot: every bend from -0.95 to 0.95 (0.05 apart) is flown
// along its arc at the ball's speed, against the borders and where the opponents will
// be; the safest wins. A later bend must be clearly safer (by 0.0001) to replace an
// earlier one.
//
// It runs once per aim; a bend is dropped as soon as its cost (which only grows) can no
// longer win, and opponents too far off to matter at a point are skipped, neither of
// which can change the bend it picks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/autopilot/AutopilotView.h"
#include "platform/core/Math.h"

namespace Dravik::App {

struct BendPlan {
    static constexpr int kBends = 39;
    static float BendOf(int index) { return static_cast<float>(index - kBends / 2) * 0.05f; }

    Vec3 from;                        // where the ball leaves
    std::array<Vec3, kBends> to;      // where it goes with each bend
    float ballSpeed = 20;
    bool charged = false;             // a charged ball knocks opponents down
    float bendBefore = 0;             // kept when no bend is safe enough to choose
};

class BendSearch {
public:
    // The chosen bend. The opponents carry the share of the ball's sideways moves they
    // follow (a goalkeeper's; 0 for one that runs at the ball).
    float Choose(const BendPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                 const std::vector<AutopilotView::Box>& boxes);

private:
    static constexpr int kStraight = BendPlan::kBends / 2;
    // Every bend flown in order, each against the best so far.
    float ChooseInOrder(const BendPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                        const std::vector<AutopilotView::Box>& boxes) const;
    // The same choice with the least cost of any bend as a bound; false when a cost lies
    // too near the bound to tell.
    bool ChooseBounded(const BendPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                       const std::vector<AutopilotView::Box>& boxes, float& bend);
    // The least cost of any bend (1e30 when none costs less), keeping in flown_ what
    // each bend was found to cost.
    float LeastCost(const BendPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                    const std::vector<AutopilotView::Box>& boxes);
    bool FlyCost(const BendPlan& plan, int index, const std::vector<AutopilotView::Opponent>& opponents,
                 const std::vector<AutopilotView::Box>& boxes, float limit, float& cost) const;

    // Per opponent, side by side in groups of four (kept so an aim allocates nothing):
    // how fast its prediction can move, where it stands, whether it keeps goal (-1).
    size_t stride_ = 0;
    std::vector<float> reachSpeed_, x_, z_;
    std::vector<int32_t> keeper_;
    float extent_ = 0, fastest_ = 0;
    // Per bend: its whole cost, or at least what it cost when its flight was cut short.
    struct Flown {
        float cost = 0;
        bool whole = false;
    };
    std::array<Flown, BendPlan::kBends> flown_{};
};

} // namespace Dravik::App
