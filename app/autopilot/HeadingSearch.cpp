#include "app/autopilot/HeadingSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/autopilot/Foresight.h"

namespace Dravik::App {

using AutopilotView::Box;
using AutopilotView::Opponent;
using namespace Foresight;

namespace {

constexpr float kArrived = 1.5f; // this near the goal the rest of the plan is moot

// The moments of the plan, counted up in steps as the carrier's clock would be.
struct PlanTimes {
    std::array<float, 64> at{};
    int count = 0;
    PlanTimes() {
        for (float t = kPlanStep; t <= kPlanSeconds + 1e-4f && count < static_cast<int>(at.size()); t += kPlanStep)
            at[static_cast<size_t>(count++)] = t;
    }
};
const PlanTimes& Times() {
    static const PlanTimes times;
    return times;
}
float TimeAt(int step) { return Times().at[static_cast<size_t>(step)]; }

// What touching an opponent or running the ball into a border at `t` costs: more the
// sooner it happens.
float LossAt(float t) { return 2000 * (2 - t / kPlanSeconds); }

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
    nearBoxes_.clear();
    for (const Box& b : boxes) {
        if (b.killOnFly) continue; // only a ball in flight loses on those
        const float dx = std::max({b.min.x - me.x, me.x - b.max.x, 0.0f});
        const float dz = std::max({b.min.z - me.z, me.z - b.max.z, 0.0f});
        if (Vec2(dx, dz).Length() < reach + 0.45f) nearBoxes_.push_back(b);
    }
    // Sums of a few dozen steps and distances of things this far out are off by far
    // less than this; the bounds below give it away so they stay bounds.
    slop_ = 1e-4f * (1 + extent);
    stepBound_ = std::fabs(plan.runSpeed * kPlanStep) * 1.0001f; // a unit direction, with rounding
    MarkReach();
}

void HeadingSearch::MarkReach() {
    // What the opponents can do at each moment of the plan is the same for every heading.
    threats_.clear();
    clearSquared_.clear();
    for (int k = 0; k < Times().count; ++k) {
        const float t = TimeAt(k);
        threatsFrom_[static_cast<size_t>(k)] = static_cast<uint32_t>(threats_.size());
        for (const Near& n : near_) {
            if (n.slack > n.closing * t) {
                clearSquared_.push_back(-1); // out of reach this early in the plan
                continue;
            }
            // Where it is predicted to be lies within reachSpeed * t of where it stands:
            // when both the carrier and the ball are farther than that and the comfort
            // distance, it adds nothing now.
            const float clear = kComfort + n.reachSpeed * t + slop_;
            clearSquared_.push_back(clear * clear);
            // One that notices the ball and can run to within touching distance of it
            // by now surely touches it: its prediction moves it straight at the ball by
            // its speed times the time, or up to the ball.
            const float touch = kTouch + n.o.speed * t - slop_;
            if (n.o.speed >= 0 && touch > 0) threats_.push_back({n.o.position.x, n.o.position.z, touch * touch});
        }
    }
    threatsFrom_[static_cast<size_t>(Times().count)] = static_cast<uint32_t>(threats_.size());
}

Vec3 HeadingSearch::Direction(float yaw) {
    // The sine and cosine depend on the yaw's bits alone, so a kept one is the same.
    const uint32_t bits = std::bit_cast<uint32_t>(yaw);
    Slot& s = directions_[(bits * 2654435761u) >> 24];
    if (!s.used || s.yawBits != bits) s = {bits, true, Vec3(std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad))};
    return s.dir;
}

void HeadingSearch::Stride::Next(HeadingSearch& search, const RunPlan& plan) {
    const float turn = Clamp(heading - yaw, -plan.turnRate * kPlanStep, plan.turnRate * kPlanStep);
    yaw += turn;
    const uint32_t yawBits = std::bit_cast<uint32_t>(yaw);
    if (step == 0 || yawBits != dirYaw) dir = search.Direction(yaw), dirYaw = yawBits; // a settled heading keeps its angle
    pos = pos + dir * (plan.runSpeed * kPlanStep);
    ballAt = pos + dir * kBallAhead + Vec3(0, 0.3f, 0);
    t = TimeAt(step++);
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

HeadingSearch::Outlook HeadingSearch::Foresee(const RunPlan& plan, int index) {
    // A quick walk of the heading that looks only for a loss that is certain: the ball
    // in a border box (the same test the run makes), or within a sure touch of an
    // opponent (see MarkReach).
    const float penalty = std::fabs(HeadingOf(index) - plan.lastHeading) * 0.01f;
    const float arrivedBound = (kArrived + slop_) * (kArrived + slop_);
    Stride s{HeadingOf(index), plan.yawNow, plan.me, {}, {}};
    while (s.step < Times().count) {
        s.Next(*this, plan);
        bool certain = false;
        for (const Box& b : nearBoxes_) certain = certain || b.Contains(s.ballAt, 0.45f);
        const size_t step = static_cast<size_t>(s.step - 1);
        for (uint32_t i = threatsFrom_[step]; i < threatsFrom_[step + 1] && !certain; ++i) {
            const Threat& h = threats_[i];
            const float dx = s.ballAt.x - h.x, dz = s.ballAt.z - h.z;
            certain = dx * dx + dz * dz < h.touchSquared;
        }
        // Lost here unless lost sooner, which costs more: this is the least it costs.
        if (certain) return {{penalty + LossAt(s.t), index}, s.step - 1};
        // The run may end here near the goal, with nothing more to add.
        if (FlatSquared(s.pos, plan.goal) < arrivedBound) return {{penalty, index}, -1};
    }
    const float run = stepBound_ * static_cast<float>(Times().count);
    const float least = LeastToGoal(plan.me, plan.goal, Flat(plan.me, plan.goal), plan.yawNow, Direction(plan.yawNow),
                                    HeadingOf(index), Direction(HeadingOf(index)), run);
    return {{penalty + least, index}, -1};
}

bool HeadingSearch::Run(const RunPlan& plan, const Outlook& outlook, Candidate best, float& cost) {
    const int index = outlook.least.index;
    const Vec3 dirHeading = Direction(HeadingOf(index));
    const int steps = Times().count;
    Stride s{HeadingOf(index), plan.yawNow, plan.me, {}, {}};
    cost = std::fabs(s.heading - plan.lastHeading) * 0.01f;
    bool lost = false;
    float toGoal = Flat(s.pos, plan.goal);
    while (s.step < steps) {
        s.Next(*this, plan);
        const float t = s.t;
        for (const Box& b : nearBoxes_)
            if (b.Contains(s.ballAt, 0.45f)) {
                cost += LossAt(t);
                lost = true;
            }
        const float* clear = clearSquared_.data() + static_cast<size_t>(s.step - 1) * near_.size();
        for (size_t j = 0; j < near_.size(); ++j) {
            const Opponent& o = near_[j].o;
            if (clear[j] < 0) continue; // out of reach this early in the plan
            if (FlatSquared(s.ballAt, o.position) > clear[j] && FlatSquared(s.pos, o.position) > clear[j]) continue;
            const Vec3 e = Predict(o, s.ballAt, t);
            // The nearer of the two, with one square root (it keeps the order).
            const float d = std::sqrt(std::min(FlatSquared(s.ballAt, e), FlatSquared(s.pos, e)));
            if (d < kTouch) {
                cost += LossAt(t);
                lost = true;
            } else if (d < kComfort) {
                cost += (kComfort - d) * (kComfort - d) * 4;
            }
        }
        toGoal = Flat(s.pos, plan.goal);
        if (toGoal < kArrived || lost) break;
        // Costs only grow. A loss that is certain further on adds at least its cost;
        // else the rest of the run ends no nearer the goal than the steps left can take
        // it. When even that cannot beat the best, drop the heading.
        const int at = s.step - 1;
        const float ahead = outlook.lossStep > at
                                ? LossAt(TimeAt(outlook.lossStep))
                                : LeastToGoal(s.pos, plan.goal, toGoal, s.yaw, s.dir, s.heading, dirHeading,
                                              stepBound_ * static_cast<float>(steps - 1 - at));
        if (!Beats({cost + ahead, index}, best)) return false;
    }
    cost += toGoal;
    return true;
}

float HeadingSearch::Choose(const RunPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    GatherNear(plan, opponents, boxes);
    // What each heading costs at the least puts them in order: the likeliest best runs
    // first, the others have a low bar to clear, and once a heading's least cost cannot
    // beat the best, neither can any after it. Choosing by cost and then by index gives
    // what trying them in order would.
    for (int i = 0; i < kHeadings; ++i) {
        const Outlook o = Foresee(plan, i);
        int at = i; // insertion into the sorted order
        while (at > 0 && Beats(o.least, order_[static_cast<size_t>(at - 1)].least)) {
            order_[static_cast<size_t>(at)] = order_[static_cast<size_t>(at - 1)];
            --at;
        }
        order_[static_cast<size_t>(at)] = o;
    }
    Candidate best{1e30f, -1};
    for (const Outlook& o : order_) {
        if (!Beats(o.least, best)) break;
        float cost = 0;
        if (Run(plan, o, best, cost) && Beats({cost, o.least.index}, best)) best = {cost, o.least.index};
    }
    return best.index < 0 ? 0.0f : HeadingOf(best.index);
}

} // namespace Dravik::App
