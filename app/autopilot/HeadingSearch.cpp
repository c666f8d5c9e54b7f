#include "app/autopilot/HeadingSearch.h"

#include <algorithm>
#include <cmath>

#include "app/autopilot/Foresight.h"
#include "app/autopilot/Lanes4.h"

namespace Dravik::App {

using AutopilotView::Box;
using AutopilotView::Opponent;
using PlanClock::TimeAt;
using namespace Foresight;
using namespace Lanes4;

namespace {

constexpr float kArrived = 1.5f; // this near the goal the rest of the plan is moot
constexpr int kLanes = HeadingFan::kLanes;

// What touching an opponent or running the ball into a border at `t` costs: more the
// sooner it happens.
float LossAt(float t) { return 2000 * (2 - t / kPlanSeconds); }

// Room for the rounding of a handful of float sums that come to about `total`: each is
// off by at most a 16-millionth of it.
float SumRoom(float total) { return std::fabs(total) * 1e-6f + 1e-3f; }

} // namespace

void HeadingSearch::GatherNear(const RunPlan& plan, const std::vector<Opponent>& opponents,
                               const std::vector<Box>& boxes) {
    // An opponent or a border farther than the carrier can run and the opponent can
    // chase in the plan's time adds nothing to any heading's cost, so it is left out
    // (with room to spare). The same holds at each moment of the plan: by time t the
    // carrier has run at most runSpeed * t and the opponent at most its speed * t, so
    // one farther off than that (and the comfort distance, the ball's lead and room for
    // rounding) is skipped.
    const Vec3 me = plan.me;
    const float reach = plan.runSpeed * (kPlanSeconds + kPlanStep) + kBallAhead + 0.5f;
    float extent = std::max({std::fabs(me.x), std::fabs(me.z), std::fabs(plan.goal.x), std::fabs(plan.goal.z)}) + reach;
    near_.clear();
    for (const Opponent& o : opponents) {
        const float away = Flat(me, o.position);
        if (away >= reach + o.speed * (kPlanSeconds + kPlanStep) + kComfort) continue;
        near_.push_back({o, away - kComfort - kBallAhead - 0.5f, plan.runSpeed + o.speed, ReachSpeed(o)});
        extent = std::max({extent, std::fabs(o.position.x), std::fabs(o.position.z)});
    }
    // A border box holds the ball when it lies within 0.45 of it on the ground and the
    // ball (which keeps its height on every heading) is below its top and 0.45.
    const float margin = 0.45f;
    boxes_.clear();
    for (const Box& b : boxes) {
        if (b.killOnFly) continue; // only a ball in flight loses on those
        const float dx = std::max({b.min.x - me.x, me.x - b.max.x, 0.0f});
        const float dz = std::max({b.min.z - me.z, me.z - b.max.z, 0.0f});
        if (!(Vec2(dx, dz).Length() < reach + margin) || !(fan_.BallY() < b.max.y + margin)) continue;
        boxes_.push_back({b.min.x - margin, b.max.x + margin, b.min.z - margin, b.max.z + margin});
    }
    // Sums of a few dozen steps and distances of things this far out are off by far
    // less than this; the bounds below give it away so they stay bounds.
    slop_ = 1e-4f * (1 + extent);
    stepBound_ = std::fabs(plan.runSpeed * kPlanStep) * 1.0001f; // a unit direction, with rounding
    MarkReach();
}

void HeadingSearch::MarkReach() {
    // What the opponents can do at each moment of the plan is the same for every heading.
    const size_t count = near_.size();
    // Rows of whole groups of four, so a run tests four opponents at once; the padding
    // stands far off and is never in reach.
    nearStride_ = (count + 3) / 4 * 4;
    nearX_.assign(nearStride_, 1e30f);
    nearZ_.assign(nearStride_, 1e30f);
    for (size_t j = 0; j < count; ++j) nearX_[j] = near_[j].o.position.x, nearZ_[j] = near_[j].o.position.z;
    clearSquared_.assign(static_cast<size_t>(kSteps) * nearStride_, -1.0f);
    threats_.resize(static_cast<size_t>(kSteps) * count); // at most one per opponent and step
    uint32_t threats = 0;
    for (int k = 0; k < kSteps; ++k) {
        const float t = TimeAt(k);
        threatsFrom_[static_cast<size_t>(k)] = threats;
        float* clear = clearSquared_.data() + static_cast<size_t>(k) * nearStride_;
        for (size_t j = 0; j < count; ++j) {
            const Near& n = near_[j];
            if (n.slack > n.closing * t) {
                clear[j] = -1; // out of reach this early in the plan
                continue;
            }
            // Where it is predicted to be lies within reachSpeed * t of where it stands:
            // when both the carrier and the ball are farther than that and the comfort
            // distance, it adds nothing now.
            const float c = kComfort + n.reachSpeed * t + slop_;
            clear[j] = c * c;
            // One that notices the ball and can run to within touching distance of it
            // by now surely touches it: its prediction moves it straight at the ball by
            // its speed times the time, or up to the ball.
            const float touch = kTouch + n.o.speed * t - slop_;
            if (n.o.speed >= 0 && touch > 0) threats_[threats++] = {n.o.position.x, n.o.position.z, touch * touch};
        }
    }
    threatsFrom_[static_cast<size_t>(kSteps)] = threats;
}

float HeadingSearch::LeastToGoal(Vec3 pos, Vec3 goal, float toGoal, float yaw, Vec3 dirNow, float heading,
                                 Vec3 dirHeading, float run) const {
    // From here on the yaw turns steadily from where it is to the heading and stays
    // there, so every step goes in a direction between the two. Along the line to the
    // goal such steps gain at most their length times the best cosine in that range:
    // 1 when the goal lies within it, else the nearer end's.
    const float gx = goal.x - pos.x, gz = goal.z - pos.z;
    float along = toGoal; // the best dot product of a direction in range with the goal's offset
    if (std::fabs(heading - yaw) < 179 && toGoal > 1e-3f) {
        auto cross = [](float ax, float az, float bx, float bz) { return ax * bz - az * bx; };
        const float turn = cross(dirNow.x, dirNow.z, dirHeading.x, dirHeading.z);
        const float fromNow = cross(dirNow.x, dirNow.z, gx, gz), toHeading = cross(gx, gz, dirHeading.x, dirHeading.z);
        const bool within = turn >= 0 ? (fromNow >= 0 && toHeading >= 0) : (fromNow <= 0 && toHeading <= 0);
        if (!within) {
            const float best = std::max(dirNow.x * gx + dirNow.z * gz, dirHeading.x * gx + dirHeading.z * gz);
            along = std::min(toGoal, best + 1e-4f * toGoal); // with room for rounding
        }
    }
    const float gain = run * std::max(0.0f, along / std::max(toGoal, 1e-3f));
    return std::max(0.0f, toGoal - gain - slop_);
}

float HeadingSearch::LossAhead(const Outlook& outlook, float costSoFar) {
    // A run certainly lost at step k ends at some step j <= k with its loss and its
    // distance to the goal added. At j = k that is the loss and the distance there;
    // each step sooner the loss costs 83 more while the carrier stood at most a
    // stride nearer the goal, so no sooner end adds less. What is given away covers
    // the rounding of the sums.
    const float room = SumRoom(costSoFar + outlook.lossCost + outlook.goalThere);
    return outlook.lossCost + std::max(0.0f, outlook.goalThere - room);
}

void HeadingSearch::Foresee(const RunPlan& plan) {
    // A look along all the headings at once for how each run may end: with a loss that
    // is certain (the ball in a border box, the same test the run makes, or within a
    // sure touch of an opponent, see MarkReach) or near the goal (with room for
    // rounding). The first of the two fixes how the run may end, as a run would meet
    // them step by step.
    std::array<int32_t, kLanes> end{}, endStep{}; // 0: open, 1: lost, 2: may arrive
    const float arrivedBound = (kArrived + slop_) * (kArrived + slop_);
    const float gx = plan.goal.x, gz = plan.goal.z;
    // Four lanes go side by side, a group at a time, step by step until each of its
    // runs has found how it ends.
    for (int first = 0; first < kLanes; first += HeadingFan::kGroup) {
        Mask4 ends = {}, endSteps = {};
        for (int k = 0; k < kSteps; ++k) {
            fan_.LayOut(first, k + 1);
            const HeadingFan::Step& s = fan_.At(k);
            const Float4 bx = Load(s.ballX.data() + first), bz = Load(s.ballZ.data() + first);
            Mask4 hit = {};
            for (const GroundBox& b : boxes_) hit |= (bx > b.loX) & (bx < b.hiX) & (bz > b.loZ) & (bz < b.hiZ);
            const Threat* threatsEnd = threats_.data() + threatsFrom_[static_cast<size_t>(k) + 1];
            for (const Threat* h = threats_.data() + threatsFrom_[static_cast<size_t>(k)]; h < threatsEnd; ++h) {
                const Float4 dx = bx - h->x, dz = bz - h->z;
                hit |= dx * dx + dz * dz < h->touchSquared;
            }
            const Float4 dx = Load(s.posX.data() + first) - gx, dz = Load(s.posZ.data() + first) - gz;
            const Mask4 arrives = dx * dx + dz * dz < arrivedBound;
            // A certain loss counts before arriving at the same step; the first step that
            // shows either decides.
            const Mask4 now = (hit & 1) | (~hit & arrives & 2);
            const Mask4 decides = (ends == 0) & (now != 0);
            ends += decides & now;
            endSteps += decides & k;
            if (!Any(ends == 0)) break;
        }
        Store(end.data() + first, ends);
        Store(endStep.data() + first, endSteps);
    }

    for (int i = 0; i < kHeadings; ++i) {
        const auto lane = static_cast<size_t>(i);
        Outlook& o = outlooks_[lane];
        const float penalty = std::fabs(HeadingOf(i) - plan.lastHeading) * 0.01f;
        if (end[lane] == 2) {
            o = {{penalty, i}, Outlook::End::Arrives, endStep[lane], 0, 0};
            continue;
        }
        const int step = end[lane] == 1 ? endStep[lane] : kSteps - 1;
        const HeadingFan::Step& s = fan_.At(step);
        const float toGoal = Vec2(s.posX[lane] - gx, s.posZ[lane] - gz).Length();
        if (end[lane] == 1) {
            // (LossAhead counts the distance only while a stride is far shorter than
            // what a step sooner adds to a loss.)
            o = {{0, i}, Outlook::End::Lost, step, LossAt(TimeAt(step)), stepBound_ < 40 ? toGoal : 0};
            o.least.cost = penalty + LossAhead(o, penalty);
        } else {
            // Never near the goal: it ends at the last step, or sooner with a loss that
            // costs more than the last step's.
            const float rest = std::min(toGoal, LossAt(TimeAt(kSteps - 1)));
            o = {{penalty + rest, i}, Outlook::End::Open, step, rest, 0};
        }
    }
}

bool HeadingSearch::Run(const RunPlan& plan, const Outlook& outlook, Candidate best, float& cost) {
    const int index = outlook.least.index;
    const auto lane = static_cast<size_t>(index);
    const float heading = HeadingOf(index);
    const Vec3 dirHeading = fan_.Direction(heading);
    cost = std::fabs(heading - plan.lastHeading) * 0.01f;
    bool lost = false;
    float toGoal = Flat(plan.me, plan.goal);
    for (int k = 0; k < kSteps; ++k) {
        fan_.LayOut(index, k + 1);
        const HeadingFan::Step& s = fan_.At(k);
        const Vec3 pos(s.posX[lane], plan.me.y, s.posZ[lane]), ballAt(s.ballX[lane], fan_.BallY(), s.ballZ[lane]);
        const float t = TimeAt(k);
        for (const GroundBox& b : boxes_)
            if (b.Holds(ballAt.x, ballAt.z)) {
                cost += LossAt(t);
                lost = true;
            }
        // Four opponents at a time are tested for whether they can add anything now; the
        // few that can are then run one by one, in their order.
        const float* clear = clearSquared_.data() + static_cast<size_t>(k) * nearStride_;
        for (size_t g = 0; g < nearStride_; g += 4) {
            const Float4 c = Load(clear + g), ox = Load(nearX_.data() + g), oz = Load(nearZ_.data() + g);
            const Float4 bdx = ballAt.x - ox, bdz = ballAt.z - oz, pdx = pos.x - ox, pdz = pos.z - oz;
            // Out of reach this early in the plan (-1), or both the ball and the carrier
            // beyond where its prediction can put it and the comfort distance.
            const Mask4 skip = (c < 0) | ((bdx * bdx + bdz * bdz > c) & (pdx * pdx + pdz * pdz > c));
            if (All(skip)) continue;
            for (size_t i = 0; i < 4; ++i) {
                if (skip[i]) continue;
                const Vec3 e = Predict(near_[g + i].o, ballAt, t);
                // The nearer of the two, with one square root (it keeps the order).
                const float d = std::sqrt(std::min(FlatSquared(ballAt, e), FlatSquared(pos, e)));
                if (d < kTouch) {
                    cost += LossAt(t);
                    lost = true;
                } else if (d < kComfort) {
                    cost += (kComfort - d) * (kComfort - d) * 4;
                }
            }
        }
        // The distance to the goal matters once the run may end: with a loss, where it
        // may arrive, at the last step. Before, the quick look found it out of reach.
        if (lost || k >= outlook.step || outlook.end == Outlook::End::Arrives) {
            toGoal = Flat(pos, plan.goal);
            if (toGoal < kArrived || lost) break;
        }
        if (k + 1 == kSteps) break;
        // Costs only grow: when even the least the rest of the run adds cannot beat the
        // best, drop the heading.
        float ahead = 0;
        switch (outlook.end) {
        case Outlook::End::Lost:
            ahead = k < outlook.step ? LossAhead(outlook, cost) : 0;
            break;
        case Outlook::End::Open:
            ahead = outlook.lossCost;
            break;
        case Outlook::End::Arrives:
            // The rest ends no nearer the goal than the steps left can take it.
            ahead = LeastToGoal(pos, plan.goal, toGoal, s.yaw[lane], Vec3(s.dirX[lane], 0, s.dirZ[lane]), heading,
                                dirHeading, stepBound_ * static_cast<float>(kSteps - 1 - k));
            break;
        }
        if (!Beats({cost + ahead, index}, best)) return false;
    }
    cost += toGoal;
    return true;
}

float HeadingSearch::Choose(const RunPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    fan_.Begin(plan);
    GatherNear(plan, opponents, boxes);
    Foresee(plan);
    // The headings run in the order of the least they can cost: the likeliest best runs
    // first, the others have a low bar to clear, and once a heading's least cost cannot
    // beat the best, neither can any after it. Choosing by cost and then by index gives
    // what trying them in order would.
    std::array<bool, kHeadings> tried{};
    Candidate best{1e30f, -1};
    for (;;) {
        int next = -1;
        for (int i = 0; i < kHeadings; ++i)
            if (!tried[static_cast<size_t>(i)] &&
                (next < 0 || Beats(outlooks_[static_cast<size_t>(i)].least, outlooks_[static_cast<size_t>(next)].least)))
                next = i;
        if (next < 0) break;
        const Outlook& o = outlooks_[static_cast<size_t>(next)];
        if (!Beats(o.least, best)) break;
        tried[static_cast<size_t>(next)] = true;
        float cost = 0;
        if (Run(plan, o, best, cost) && Beats({cost, next}, best)) best = {cost, next};
    }
    return best.index < 0 ? 0.0f : HeadingOf(best.index);
}

} // namespace Dravik::App
