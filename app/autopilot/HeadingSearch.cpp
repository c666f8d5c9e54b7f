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
constexpr int kGroup = HeadingFan::kGroup;

// What touching an opponent or running the ball into a border at `t` costs: more the
// sooner it happens.
float LossAt(float t) { return 2000 * (2 - t / kPlanSeconds); }

// Where one of four runs stands at a step.
struct Lanes {
    Float4 posX, posZ, ballX, ballZ;
};

// Where an opponent will be at `t` on each of four runs, as Predict puts it for one:
// where it was running, or, once the ball is within notice and chase, up to the ball.
void Predict4(const Opponent& o, const Lanes& at, float t, Float4& x, Float4& z) {
    const Float4 toX = at.ballX - o.position.x, toZ = at.ballZ - o.position.z;
    // The length of (toX, 0, toZ): adding the 0 * 0 changes nothing.
    const Float4 length = Sqrt(toX * toX + toZ * toZ);
    const Mask4 noticed = length < kNoticeRadius + o.speed * t;
    const Float4 reach = Min(Splat(o.speed * t), Max(Splat(0), length - 0.1f));
    const Mask4 unit = length > 0.00001f; // Normalized: zero when too short
    const Float4 nx = Select(unit, toX / length, Splat(0)), nz = Select(unit, toZ / length, Splat(0));
    x = Select(noticed, o.position.x + nx * reach, Splat(o.position.x + o.velocity.x * t));
    z = Select(noticed, o.position.z + nz * reach, Splat(o.position.z + o.velocity.z * t));
}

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
    clearSquared_.resize(static_cast<size_t>(kSteps) * count);
    for (int k = 0; k < kSteps; ++k) {
        const float t = TimeAt(k);
        float* clear = clearSquared_.data() + static_cast<size_t>(k) * count;
        for (size_t j = 0; j < count; ++j) {
            const Near& n = near_[j];
            // Out of reach this early in the plan: -1. Else its prediction lies within
            // reachSpeed * t of where it stands: when both the carrier and the ball are
            // farther than that and the comfort distance, it adds nothing now.
            const float c = kComfort + n.reachSpeed * t + slop_;
            clear[j] = n.slack > n.closing * t ? -1 : c * c;
        }
    }
}

void HeadingSearch::RunGroup(const RunPlan& plan, int first, Candidate& best) {
    // Each lane adds what a run of its own would add, in the same order; a lane where
    // nothing is added gets + 0, which leaves a sum's bits as they are.
    Float4 cost, heading, headingX, headingZ;
    Mask4 live, index;
    for (int i = 0; i < kGroup; ++i) {
        const int lane = first + i;
        const float h = HeadingOf(std::min(lane, kHeadings - 1));
        const Vec3 dir = fan_.HeadingDirection(std::min(lane, kHeadings - 1));
        heading[i] = h;
        headingX[i] = dir.x;
        headingZ[i] = dir.z;
        cost[i] = std::fabs(h - plan.lastHeading) * 0.01f;
        live[i] = lane < kHeadings ? -1 : 0; // the padding runs nothing
        index[i] = lane;
    }
    const float gx = plan.goal.x, gz = plan.goal.z;
    for (int k = 0; k < kSteps; ++k) {
        fan_.LayOut(first, k + 1);
        const HeadingFan::Step& s = fan_.At(k);
        const Lanes at{Load(s.posX.data() + first), Load(s.posZ.data() + first), Load(s.ballX.data() + first),
                       Load(s.ballZ.data() + first)};
        const float t = TimeAt(k);
        const Float4 loss = Splat(LossAt(t)), none = Splat(0);
        Mask4 lost = {};
        for (const GroundBox& b : boxes_) {
            const Mask4 in = live & (at.ballX > b.loX) & (at.ballX < b.hiX) & (at.ballZ > b.loZ) & (at.ballZ < b.hiZ);
            cost += Select(in, loss, none);
            lost |= in;
        }
        const float* clear = clearSquared_.data() + static_cast<size_t>(k) * near_.size();
        for (size_t j = 0; j < near_.size(); ++j) {
            if (clear[j] < 0) continue; // out of reach this early in the plan
            const Opponent& o = near_[j].o;
            const Float4 bx = at.ballX - o.position.x, bz = at.ballZ - o.position.z;
            const Float4 px = at.posX - o.position.x, pz = at.posZ - o.position.z;
            const Mask4 near = live & ~((bx * bx + bz * bz > clear[j]) & (px * px + pz * pz > clear[j]));
            if (!Any(near)) continue;
            Float4 ex, ez;
            Predict4(o, at, t, ex, ez);
            // The nearer of the ball and the carrier, with one square root (it keeps the order).
            const Float4 ebx = at.ballX - ex, ebz = at.ballZ - ez, epx = at.posX - ex, epz = at.posZ - ez;
            const Float4 d = Sqrt(Min(ebx * ebx + ebz * ebz, epx * epx + epz * epz));
            const Mask4 touch = near & (d < kTouch), close = near & ~(d < kTouch) & (d < kComfort);
            cost += Select(touch, loss, none);
            cost += Select(close, (kComfort - d) * (kComfort - d) * 4, none);
            lost |= touch;
        }
        // A run ends lost, near the goal or at the last step, with the distance left.
        const Float4 dx = at.posX - gx, dz = at.posZ - gz;
        const Float4 toGoal = Sqrt(dx * dx + dz * dz);
        const Mask4 ends = k + 1 == kSteps ? live : live & (lost | (toGoal < kArrived));
        if (Any(ends)) {
            const Float4 total = cost + toGoal;
            for (int i = 0; i < kGroup; ++i)
                if (ends[i] && Beats({total[i], first + i}, best)) best = {total[i], first + i};
            live &= ~ends;
        }
        if (!Any(live)) return;
        if (best.index < 0) continue; // nothing to beat yet
        // Costs only grow, and the rest of a run ends no nearer the goal than the steps
        // left can take it: from here the yaw turns steadily from where it is to the
        // heading and stays there, so along the line to the goal each step gains at most
        // its length times the best cosine in that range (1 when the goal lies within
        // it, else the nearer end's). When even that cannot beat the best, the run stops.
        const Float4 yaw = Load(s.yaw.data() + first), nowX = Load(s.dirX.data() + first),
                     nowZ = Load(s.dirZ.data() + first);
        const Float4 ox = gx - at.posX, oz = gz - at.posZ;
        const Float4 turn = nowX * headingZ - nowZ * headingX;
        const Float4 fromNow = nowX * oz - nowZ * ox, toHeading = ox * headingZ - oz * headingX;
        const Mask4 inRange = ((turn >= 0) & (fromNow >= 0) & (toHeading >= 0)) |
                              (~(turn >= 0) & (fromNow <= 0) & (toHeading <= 0));
        const Mask4 bounded = (Abs(heading - yaw) < 179) & (toGoal > 1e-3f) & ~inRange;
        const Float4 bestCos = Max(nowX * ox + nowZ * oz, headingX * ox + headingZ * oz);
        const Float4 along = Select(bounded, Min(toGoal, bestCos + 1e-4f * toGoal), toGoal);
        const float run = stepBound_ * static_cast<float>(kSteps - 1 - k);
        const Float4 gain = run * Max(Splat(0), along / Max(toGoal, Splat(1e-3f)));
        const Float4 bound = cost + Max(Splat(0), toGoal - gain - slop_);
        live &= (bound < best.cost) | ((bound == best.cost) & (index < best.index));
        if (!Any(live)) return;
    }
}

float HeadingSearch::Choose(const RunPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    fan_.Begin(plan);
    GatherNear(plan, opponents, boxes);
    // The group holding last frame's heading first (the likeliest best: the others then
    // have a low bar to clear), then the others outwards from it.
    const int last = std::clamp(static_cast<int>(std::lround(plan.lastHeading / 7.5f)) + kHeadings / 2, 0, kHeadings - 1);
    const int groups = HeadingFan::kLanes / kGroup, start = last / kGroup;
    Candidate best{1e30f, -1};
    for (int n = 0; n < groups * 2; ++n) {
        const int g = start + (n % 2 == 0 ? n / 2 : -(n / 2 + 1));
        if (g >= 0 && g < groups) RunGroup(plan, g * kGroup, best);
    }
    return best.index < 0 ? 0.0f : HeadingOf(best.index);
}

} // namespace Dravik::App
