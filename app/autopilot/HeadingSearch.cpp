#include "app/autopilot/HeadingSearch.h"

#include <algorithm>
#include <array>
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
using Lanes = HeadingSearch::Lanes;

// What touching an opponent or running the ball into a border at each step of the plan
// costs: 2000 * (2 - t / kPlanSeconds) at its moment t, more the sooner it happens
// (worked out once, with the very float operations).
struct StepLosses {
    std::array<float, PlanClock::kSteps> at{};
    constexpr StepLosses() {
        for (size_t k = 0; k < at.size(); ++k) at[k] = 2000 * (2 - PlanClock::kMoments.at[k] / kPlanSeconds);
    }
};
constexpr StepLosses kStepLosses{};
float LossAtStep(int step) { return kStepLosses.at[static_cast<size_t>(step)]; }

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

// How near the opponent's prediction at `t` comes to the nearer of the ball and the
// carrier on each of four runs, with one square root (it keeps the order). The walk and
// the look for certain losses both use it, so they see the same distances. Inline: the
// walk asks for it about once a step, and the call spilled the walk's lanes around it.
[[gnu::always_inline]] inline Float4 NearestTo(const Opponent& o, const Lanes& at, float t) {
    Float4 ex, ez;
    Predict4(o, at, t, ex, ez);
    const Float4 ebx = at.ballX - ex, ebz = at.ballZ - ez, epx = at.posX - ex, epz = at.posZ - ez;
    return Sqrt(Min(ebx * ebx + ebz * ebz, epx * epx + epz * epz));
}

// The squared distance from the opponent's spot to the nearer of the ball and the
// carrier on each of four runs.
Float4 SquaredGap(const Opponent& o, const Lanes& at) {
    const Float4 bx = at.ballX - o.position.x, bz = at.ballZ - o.position.z;
    const Float4 px = at.posX - o.position.x, pz = at.posZ - o.position.z;
    return Min(bx * bx + bz * bz, px * px + pz * pz);
}

float LeastOf(Float4 v, Mask4 where) {
    const Float4 w = Select(where, v, Splat(INFINITY));
    return std::min(std::min(w[0], w[1]), std::min(w[2], w[3]));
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
    // In a step the carrier runs a stride and the ball, in front of it, also swings with
    // the turn (by at most the turn's angle times its lead, and never more than across).
    const float swing = std::min(2.0f, std::fabs(plan.turnRate * kPlanStep) * kDeg2Rad * 1.001f) * kBallAhead;
    ballPerStep_ = 1 / (stepBound_ + swing) * 0.999f;
    goalFloor_ = std::max(0.0f, std::min(kArrived, Flat(me, plan.goal)) - stepBound_ - 2 * slop_);
    for (Near& n : near_) {
        n.firstStep = FirstStepInReach(n);
        n.perStep = 1 / (stepBound_ + swing + n.reachSpeed * kPlanStep * 1.001f);
    }
}

int HeadingSearch::FirstStepInReach(const Near& n) {
    // Out of reach while its slack exceeds what the carrier and it can close by then;
    // the closing only grows, so the first step past that is found from a guess.
    auto out = [&](int k) { return n.slack > n.closing * TimeAt(k); };
    const float guess = n.slack / std::max(n.closing * kPlanStep, 1e-6f) - 1;
    int k = guess > 0 ? static_cast<int>(std::min(guess, static_cast<float>(kSteps))) : 0;
    while (k > 0 && !out(k - 1)) --k;
    while (k < kSteps && out(k)) ++k;
    return k;
}

Mask4 HeadingSearch::CanBeat(Float4 least, Mask4 index, Candidate best) {
    return (least < best.cost) | ((least == best.cost) & (index < best.index));
}

HeadingSearch::Group HeadingSearch::StartGroup(const RunPlan& plan, int first) {
    // The headings stay the same from search to search; only what turning to them from
    // last frame's heading costs changes.
    Group& kept = groups_[static_cast<size_t>(first / kGroup)];
    if (!kept.known) {
        for (int i = 0; i < kGroup; ++i) {
            const int lane = first + i;
            const Vec3 dir = fan_.HeadingDirection(std::min(lane, kHeadings - 1));
            kept.heading[i] = HeadingOf(std::min(lane, kHeadings - 1));
            kept.headingX[i] = dir.x;
            kept.headingZ[i] = dir.z;
            kept.live[i] = lane < kHeadings ? -1 : 0; // the padding runs nothing
            kept.index[i] = lane;
        }
        kept.first = first;
        kept.known = true;
    }
    Group g = kept;
    g.cost = Abs(g.heading - plan.lastHeading) * 0.01f; // std::fabs lane by lane
    g.endLeast = Splat(goalFloor_);
    return g;
}

Lanes HeadingSearch::LanesAt(int first, int step) const {
    const HeadingFan::Step& s = fan_.At(step);
    return {Load(s.posX.data() + first), Load(s.posZ.data() + first), Load(s.ballX.data() + first),
            Load(s.ballZ.data() + first)};
}

Mask4 HeadingSearch::CertainlyLostAt(int step, const Lanes& around, Mask4 live) const {
    // The walk's own tests at this step, on spots off by less than slop_ (see
    // RunSketch::Around), each with that much to spare: a ball well inside a border, an
    // opponent's prediction well within the touch distance of the ball or the carrier
    // (its distance moves no more than four times as far as the spots do). Only a ball or
    // a carrier within the touch distance and the opponent's reach can be touched.
    const float room = slop_;
    Mask4 lost = {};
    for (const GroundBox& b : boxes_)
        lost |= live & (around.ballX > b.loX + room) & (around.ballX < b.hiX - room) & (around.ballZ > b.loZ + room) &
                (around.ballZ < b.hiZ - room);
    const float t = TimeAt(step);
    for (const Near& n : near_) {
        if (step < n.firstStep) continue;
        const float c = kTouch + n.reachSpeed * t + slop_;
        const Mask4 near = live & ~lost & (SquaredGap(n.o, around) <= c * c);
        if (!Any(near)) continue;
        lost |= near & (NearestTo(n.o, around, t) < kTouch - 4 * room);
        if (All(lost | ~live)) break;
    }
    return lost;
}

Mask4 HeadingSearch::MayArrive(const RunPlan& plan, int first, int before, const Lanes& then, Float4* least) {
    // At a step j before `before` the carrier has run j + 1 strides from the start and
    // has before - j to go to where it stands at `before`: it is no nearer the goal than
    // both ends allow, and so no nearer than half their distances less the strides in
    // all. When that is not enough, the way it runs is looked at (rounding given away).
    const float fromStart = Flat(plan.me, plan.goal);
    if (fromStart - stepBound_ * static_cast<float>(before) - slop_ >= kArrived) return Mask4{};
    const Float4 dx = then.posX - plan.goal.x, dz = then.posZ - plan.goal.z;
    const Float4 fromThere = Sqrt(dx * dx + dz * dz) - slop_;
    const Mask4 maybe = (fromStart + fromThere - stepBound_ * static_cast<float>(before + 1)) * 0.5f - 2 * slop_ < kArrived;
    Mask4 may = {};
    for (int i = 0; i < kGroup; ++i) {
        if (!maybe[i] || first + i >= kHeadings) continue;
        const float approach = sketch_.Approach(first + i, before - 1, plan.goal.x, plan.goal.z);
        may[i] = approach - 2 * slop_ < kArrived ? -1 : 0;
        if (least) (*least)[i] = approach;
    }
    return may;
}

void HeadingSearch::DropCertainLosses(const RunPlan& plan, Group& g, Candidate best) {
    // A run's cost is a float sum of what it adds, all of it positive, and rounding keeps
    // the order of sums: whatever else a run adds, it costs at least its turning cost
    // plus the loss it ends on, or the distance left at its last step. Where that cannot
    // beat the best run so far, its steps need not be walked.
    if (!sketch_.Holds()) return;
    // A run that goes all the way ends where RunSketch::Around puts it, give or take;
    // one that may reach the goal on the way ends at a step no nearer than the least
    // distance its steps come to (the straight part's nearest point is no farther than
    // its nearest step): a heading that passes the goal a little off arrives no nearer.
    const Lanes end = sketch_.Around(g.first, kSteps - 1);
    Float4 approach = Splat(0);
    const Mask4 mayArriveEarly = MayArrive(plan, g.first, kSteps - 1, end, &approach);
    const Float4 ex = end.posX - plan.goal.x, ez = end.posZ - plan.goal.z;
    const Float4 atEnd = Sqrt(ex * ex + ez * ez);
    g.mayArrive = mayArriveEarly;
    g.endLeast = Max(Splat(goalFloor_), Select(mayArriveEarly, Min(approach, atEnd), atEnd) - 2 * slop_);
    if (best.index < 0) return;
    g.live &= CanBeat(g.cost + Min(Splat(LossAtStep(kSteps - 1)), g.endLeast), g.index, best);
    if (!Any(g.live)) return;
    // A run lost at step k or before costs at least the loss at step k (losses cost
    // more the sooner they come). Where that cannot beat the best, and the run is
    // certainly lost at step k (by the tests the walk itself would make there) without a
    // chance to reach the goal before, it cannot win.
    auto beaten = [&](int step) { return All(~g.live | ~CanBeat(g.cost + LossAtStep(step), g.index, best)); };
    int step = kSteps - 1; // the latest such step (later losses cost less)
    if (beaten(step)) {
        // Most often even the last step's loss cannot beat the best: its spots and its
        // chance to arrive before are the ones worked out above.
        DropIfLostAt(g, step, end, mayArriveEarly);
    } else {
        if (!beaten(0)) return;
        int past = step;
        step = 0;
        while (past - step > 1) {
            const int mid = (step + past) / 2;
            (beaten(mid) ? step : past) = mid;
        }
        DropIfLostAt(plan, g, step);
    }
    // A run is lost at the first step it is touched, and a neighbouring heading, already
    // run or ruled out, tends to be lost at about the same step: the probes there prove
    // what a walk would find (any step up to the latest above will do).
    const int neighbour = g.first < lastFirst_ ? g.first + kGroup : g.first - 1;
    if (neighbour < 0 || neighbour >= kHeadings) return;
    const int near = lostAt_[static_cast<size_t>(neighbour)];
    for (int probe : {near, near - 2})
        if (Any(g.live) && probe >= 0 && probe < step) DropIfLostAt(plan, g, probe);
}

void HeadingSearch::DropIfLostAt(const RunPlan& plan, Group& g, int step) {
    const Lanes at = sketch_.Around(g.first, step);
    DropIfLostAt(g, step, at, MayArrive(plan, g.first, step, at));
}

void HeadingSearch::DropIfLostAt(Group& g, int step, const Lanes& at, Mask4 mayArrive) {
    const Mask4 probed = g.live & ~mayArrive;
    if (!Any(probed)) return;
    const Mask4 lost = CertainlyLostAt(step, at, probed);
    for (int i = 0; i < kGroup; ++i)
        if (lost[i]) lostAt_[static_cast<size_t>(g.first + i)] = step;
    g.live &= ~lost;
}

void HeadingSearch::RunGroup(const RunPlan& plan, const Group& g, Candidate& best) {
    // Each lane adds what a run of its own would add, in the same order; a lane where
    // nothing is added gets + 0, which leaves a sum's bits as they are.
    const int first = g.first;
    Float4 cost = g.cost;
    Mask4 live = g.live;
    const float gx = plan.goal.x, gz = plan.goal.z;
    // The step at which each opponent is next looked at: at its first step in reach, and
    // after a look that finds every run farther than its comfort distance and reach, at
    // the first step at which one of them could have closed the gap.
    wake_.resize(near_.size());
    for (size_t j = 0; j < near_.size(); ++j) wake_[j] = near_[j].firstStep;
    boxWake_.assign(boxes_.size(), 0); // the same for the borders
    for (int k = 0; k < kSteps; ++k) {
        fan_.LayOut(first, k + 1);
        const Lanes at = LanesAt(first, k);
        const float t = TimeAt(k);
        const Float4 loss = Splat(LossAtStep(k)), none = Splat(0);
        Mask4 lost = {};
        for (size_t j = 0; j < boxes_.size(); ++j) {
            if (boxWake_[j] > k) continue;
            const GroundBox& b = boxes_[j];
            const Mask4 in = live & (at.ballX > b.loX) & (at.ballX < b.hiX) & (at.ballZ > b.loZ) & (at.ballZ < b.hiZ);
            if (!Any(in)) {
                // The ball must still cross the wider of its gaps to the box on either
                // axis, at no more than a step's move a step.
                const Float4 gap = Max(Max(b.loX - at.ballX, at.ballX - b.hiX), Max(b.loZ - at.ballZ, at.ballZ - b.hiZ));
                const float room = LeastOf(gap, live) - 2 * slop_;
                if (room > 0) boxWake_[j] = k + 1 + static_cast<int>(std::min(room * ballPerStep_, 64.0f));
                continue;
            }
            cost += Select(in, loss, none);
            lost |= in;
        }
        for (size_t j = 0; j < near_.size(); ++j) {
            if (wake_[j] > k) continue;
            const Near& n = near_[j];
            // Its prediction lies within reachSpeed * t of where it stands: when both
            // the carrier and the ball are farther than that and the comfort distance,
            // it adds nothing now.
            const float c = kComfort + n.reachSpeed * t + slop_;
            const Float4 gap = SquaredGap(n.o, at);
            const Mask4 near = live & (gap <= c * c);
            if (!Any(near)) {
                // Each step takes the ball and the carrier at most a step's move nearer
                // and the reach a step's run wider (rounding given away twice).
                const float room = std::sqrt(LeastOf(gap, live)) - c - 2 * slop_;
                if (room > 0) wake_[j] = k + 1 + static_cast<int>(std::min(room * n.perStep, 64.0f));
                continue;
            }
            const Float4 d = NearestTo(n.o, at, t);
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
            for (int i = 0; i < kGroup; ++i) {
                if (ends[i] && Beats({total[i], first + i}, best)) best = {total[i], first + i};
                if (lost[i]) lostAt_[static_cast<size_t>(first + i)] = k;
            }
            live &= ~ends;
        }
        if (!Any(live)) return;
        if (best.index < 0) continue; // nothing to beat yet
        // A run ends lost (the latest loss costs least) or where it was seen to end (see
        // DropCertainLosses); only one that may reach the goal on the way needs the
        // bound on how near the steps left can take it (which is no tighter otherwise).
        live &= CanBeat(cost + Min(Splat(LossAtStep(kSteps - 1)), g.endLeast), g.index, best);
        if (Any(live & g.mayArrive)) live &= CanStillWin(plan, g, k, cost, toGoal, best);
        if (!Any(live)) return;
    }
}

Mask4 HeadingSearch::CanStillWin(const RunPlan& plan, const Group& g, int k, Float4 cost, Float4 toGoal,
                                 Candidate best) const {
    // Costs only grow, and the rest of a run ends no nearer the goal than the steps
    // left can take it: from here the yaw turns steadily from where it is to the
    // heading and stays there, so along the line to the goal each step gains at most
    // its length times the best cosine in that range (1 when the goal lies within
    // it, else the nearer end's). When even that cannot beat the best, the run stops.
    const int first = g.first;
    const HeadingFan::Step& s = fan_.At(k);
    const Float4 yaw = Load(s.yaw.data() + first), nowX = Load(s.dirX.data() + first),
                 nowZ = Load(s.dirZ.data() + first);
    const Float4 ox = plan.goal.x - Load(s.posX.data() + first), oz = plan.goal.z - Load(s.posZ.data() + first);
    const Float4 turn = nowX * g.headingZ - nowZ * g.headingX;
    const Float4 fromNow = nowX * oz - nowZ * ox, toHeading = ox * g.headingZ - oz * g.headingX;
    const Mask4 inRange =
        ((turn >= 0) & (fromNow >= 0) & (toHeading >= 0)) | (~(turn >= 0) & (fromNow <= 0) & (toHeading <= 0));
    const Mask4 bounded = (Abs(g.heading - yaw) < 179) & (toGoal > 1e-3f) & ~inRange;
    const Float4 bestCos = Max(nowX * ox + nowZ * oz, g.headingX * ox + g.headingZ * oz);
    const Float4 along = Select(bounded, Min(toGoal, bestCos + 1e-4f * toGoal), toGoal);
    const float run = stepBound_ * static_cast<float>(kSteps - 1 - k);
    const Float4 gain = run * Max(Splat(0), along / Max(toGoal, Splat(1e-3f)));
    const Float4 bound = cost + Max(Splat(goalFloor_), toGoal - gain - slop_);
    return CanBeat(bound, g.index, best);
}

float HeadingSearch::Choose(const RunPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    fan_.Begin(plan);
    sketch_.Begin(plan);
    GatherNear(plan, opponents, boxes);
    // The group holding last frame's heading first (the likeliest best: the others then
    // have a low bar to clear), then the others outwards from it.
    const int last = std::clamp(static_cast<int>(std::lround(plan.lastHeading / 7.5f)) + kHeadings / 2, 0, kHeadings - 1);
    const int groups = HeadingFan::kLanes / kGroup, start = last / kGroup;
    Candidate best{1e30f, -1};
    lostAt_.fill(-1);
    lastFirst_ = start * kGroup;
    for (int n = 0; n < groups * 2; ++n) {
        const int g = start + (n % 2 == 0 ? n / 2 : -(n / 2 + 1));
        if (g < 0 || g >= groups) continue;
        Group group = StartGroup(plan, g * kGroup);
        DropCertainLosses(plan, group, best);
        if (Any(group.live)) RunGroup(plan, group, best);
    }
    return best.index < 0 ? 0.0f : HeadingOf(best.index);
}

} // namespace Dravik::App
