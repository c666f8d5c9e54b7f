#include "app/autopilot/BendSearch.h"

#include <algorithm>
#include <cmath>

#include "app/autopilot/ArcSampler.h"
#include "app/autopilot/Foresight.h"
#include "passing/BallTransitionInfo.h"

namespace Dravik::App {

using AutopilotView::Box;
using AutopilotView::Opponent;
using Source::BallTransitionInfo;
using namespace Foresight;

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
            for (size_t j = 0; j < opponents.size(); ++j) {
                const Opponent& o = opponents[j];
                Vec3 at;
                if (o.follow != 0) {
                    // A goalkeeper slides along with the ball rather than running at it.
                    at = o.position + Vec3(o.follow * (p.x - F.x), 0, 0);
                } else {
                    // Its prediction lies within ReachSpeed * t of where it stands: one
                    // farther off than that and the comfort distance adds nothing here.
                    const float clear = kComfort + 1 + reachSpeed_[j] * t + slop;
                    if (FlatSquared(p, o.position) > clear * clear) continue;
                    at = Predict(o, p, t);
                }
                const float d = Flat(p, at);
                if (d < kTouch + 0.3f) cost += 1000;
                else if (d < kComfort + 1) cost += (kComfort + 1 - d) * 2;
            }
        }
        if (cost >= limit) return false; // costs only grow
    }
    return cost < limit;
}

float BendSearch::Choose(const BendPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    reachSpeed_.clear();
    extent_ = fastest_ = 0;
    for (const Opponent& o : opponents) {
        reachSpeed_.push_back(ReachSpeed(o));
        extent_ = std::max({extent_, std::fabs(o.position.x), std::fabs(o.position.z)});
        fastest_ = std::max(fastest_, reachSpeed_.back());
    }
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

} // namespace Dravik::App
