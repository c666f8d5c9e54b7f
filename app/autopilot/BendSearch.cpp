#include "app/autopilot/BendSearch.h"

#include <algorithm>
#include <cmath>

#include "app/autopilot/ArcSampler.h"
#include "app/autopilot/Foresight.h"
#include "app/autopilot/Lanes4.h"
#include "passing/BallTransitionInfo.h"

namespace Dravik::App {

using AutopilotView::Box;
using AutopilotView::Opponent;
using Source::BallTransitionInfo;
using namespace Foresight;
using namespace Lanes4;

namespace {

constexpr int kPoints = 40; // along each arc

} // namespace

// The cost of flying bend `index`; false once it reaches `limit` (it could not win then).
bool BendSearch::FlyCost(const BendPlan& plan, int index, const std::vector<Opponent>& opponents,
                         const std::vector<Box>& boxes, float limit, float& cost) const {
    const float c = BendPlan::BendOf(index);
    const Vec3 F = plan.from, T = plan.to[static_cast<size_t>(index)];
    const auto arc = BallTransitionInfo::Compute(F, T, c);
    const ArcSampler path(arc, F, T, c);
    const float flight = arc.distance / plan.ballSpeed;
    // Room for rounding in the skip below: a prediction's own sums are off by far less.
    const float slop = 1e-4f * (1 + extent_ + fastest_ * std::fabs(flight));
    cost = std::fabs(c) * 0.5f;
    if (cost >= limit) return false;
    for (int k = 1; k <= kPoints; ++k) {
        const float f = k / 40.0f;
        const Vec3 p = path.At(f);
        const float t = f * flight;
        for (const Box& b : boxes)
            if (b.Contains(p, 0.35f)) cost += 1000;
        if (!plan.charged) {
            // Four opponents at a time are tested for whether they can matter here: a
            // prediction lies within ReachSpeed * t of where it stands, so one farther
            // off than that and the comfort distance adds nothing (a goalkeeper always
            // counts). The few that can are then worked out one by one, in their order.
            for (size_t g = 0; g < stride_; g += 4) {
                const Float4 clear = kComfort + 1 + Load(reachSpeed_.data() + g) * t + slop;
                const Float4 dx = p.x - Load(x_.data() + g), dz = p.z - Load(z_.data() + g);
                const Mask4 skip = ~Load(keeper_.data() + g) & (dx * dx + dz * dz > clear * clear);
                if (All(skip)) continue;
                for (size_t i = 0; i < 4; ++i) {
                    if (skip[i]) continue;
                    const Opponent& o = opponents[g + i];
                    // A goalkeeper slides along with the ball rather than running at it.
                    const Vec3 at = o.follow != 0 ? o.position + Vec3(o.follow * (p.x - F.x), 0, 0) : Predict(o, p, t);
                    const float d = Flat(p, at);
                    if (d < kTouch + 0.3f) cost += 1000;
                    else if (d < kComfort + 1) cost += (kComfort + 1 - d) * 2;
                }
            }
        }
        if (cost >= limit) return false; // costs only grow
    }
    return cost < limit;
}

float BendSearch::Choose(const BendPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    // The opponents side by side in whole groups of four; the padding stands far off.
    stride_ = (opponents.size() + 3) / 4 * 4;
    reachSpeed_.assign(stride_, 0);
    x_.assign(stride_, 1e30f);
    z_.assign(stride_, 1e30f);
    keeper_.assign(stride_, 0);
    extent_ = fastest_ = 0;
    for (size_t j = 0; j < opponents.size(); ++j) {
        const Opponent& o = opponents[j];
        reachSpeed_[j] = ReachSpeed(o);
        x_[j] = o.position.x;
        z_[j] = o.position.z;
        keeper_[j] = o.follow != 0 ? -1 : 0;
        extent_ = std::max({extent_, std::fabs(o.position.x), std::fabs(o.position.z)});
        fastest_ = std::max(fastest_, reachSpeed_[j]);
    }
    float bend = 0;
    if (ChooseBounded(plan, opponents, boxes, bend)) return bend;
    return ChooseInOrder(plan, opponents, boxes);
}

float BendSearch::ChooseInOrder(const BendPlan& plan, const std::vector<Opponent>& opponents,
                                const std::vector<Box>& boxes) const {
    float best = 1e30f, bend = plan.bendBefore;
    for (int i = 0; i < BendPlan::kBends; ++i) {
        float cost = 0;
        if (FlyCost(plan, i, opponents, boxes, best - 1e-4f, cost)) {
            best = cost;
            bend = BendPlan::BendOf(i);
        }
    }
    return bend;
}

bool BendSearch::ChooseBounded(const BendPlan& plan, const std::vector<Opponent>& opponents,
                               const std::vector<Box>& boxes, float& bend) {
    // The bends are tried in order and a later one must be clearly safer than the best
    // so far, so the chosen one costs at most the least cost and the margin. The least
    // is found first, trying the smaller bends (which cost less to begin with) first.
    const float least = LeastCost(plan, opponents, boxes);
    if (!(least < 1e30f)) return false;
    // Then in order: a bend that costs more than a little above the least (`high`) is
    // flown only until it is known to. Whether such a bend would have been the best so
    // far matters only until the first bend below it, which certainly is the best so
    // far then; from there on all is as in order. When a cost lands too near `high` to
    // tell, the bends are tried in order after all.
    const float high = least * 1.0001f + 0.001f; // least < high - 1e-4f
    float best = 1e30f;
    bend = plan.bendBefore;
    bool above = false; // the best so far costs `high` or more; which bend it is is not known
    for (int i = 0; i < BendPlan::kBends; ++i) {
        const float limit = above ? high : std::min(best - 1e-4f, high);
        const Flown& f = flown_[static_cast<size_t>(i)];
        float cost = f.cost;
        bool below = false;
        if (f.whole) below = cost < limit;
        else if (cost < limit) below = FlyCost(plan, i, opponents, boxes, limit, cost); // else it costs at least that
        if (below) {
            if (above && !(cost < high - 1e-4f)) return false; // the best so far could be within the margin
            best = cost; // below the best so far less the margin, whatever that was
            bend = BendPlan::BendOf(i);
            above = false;
        } else if (!above && limit != best - 1e-4f) {
            above = true; // at least `high`: better than the best so far or not
        }
    }
    return !above;
}

float BendSearch::LeastCost(const BendPlan& plan, const std::vector<Opponent>& opponents,
                            const std::vector<Box>& boxes) {
    // Each bend is flown until it costs at least the least so far; what it cost by then
    // is kept (its whole cost when it got all the way).
    float least = 1e30f;
    for (int n = 0; n < BendPlan::kBends; ++n) {
        const int i = kStraight + (n % 2 == 1 ? (n + 1) / 2 : -(n / 2));
        Flown& f = flown_[static_cast<size_t>(i)];
        f.whole = FlyCost(plan, i, opponents, boxes, least, f.cost);
        if (f.whole) least = f.cost;
    }
    return least;
}

} // namespace Dravik::App
