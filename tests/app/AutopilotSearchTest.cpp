// The autopilot's searches take shortcuts (dropping a heading or a bend that can no
// longer win, skipping opponents too far off, keeping sines between frames, sampling an
// arc with its common parts worked out once). None of them may change what is chosen:
// on a table of made-up scenes, crowded and empty, near borders and the goal, each
// search must choose exactly what trying every heading and bend in full chooses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "app/autopilot/ArcSampler.h"
#include "app/autopilot/BendSearch.h"
#include "app/autopilot/Foresight.h"
#include "app/autopilot/HeadingSearch.h"
#include "app/autopilot/RunSketch.h"
#include "passing/BallTransitionInfo.h"

using namespace Dravik;
using namespace Dravik::App;
using namespace Dravik::App::Foresight;
using AutopilotView::Box;
using AutopilotView::Opponent;
using Source::BallTransitionInfo;

namespace {

// Every heading run in full, in order, keeping the first lowest.
float FullHeadingSearch(const RunPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes,
                        float* chosenCost = nullptr) {
    struct Near {
        Opponent o;
        float slack, closing;
    };
    std::vector<Near> near;
    std::vector<Box> nearBoxes;
    const Vec3 me = plan.me;
    const float reach = plan.runSpeed * (kPlanSeconds + kPlanStep) + kBallAhead + 0.5f;
    for (const Opponent& o : opponents) {
        const float away = Flat(me, o.position);
        if (away >= reach + o.speed * (kPlanSeconds + kPlanStep) + kComfort) continue;
        near.push_back({o, away - kComfort - kBallAhead - 0.5f, plan.runSpeed + o.speed});
    }
    for (const Box& b : boxes) {
        if (b.killOnFly) continue;
        const float dx = std::max({b.min.x - me.x, me.x - b.max.x, 0.0f});
        const float dz = std::max({b.min.z - me.z, me.z - b.max.z, 0.0f});
        if (Vec2(dx, dz).Length() < reach + 0.45f) nearBoxes.push_back(b);
    }
    float bestHeading = 0, bestCost = 1e30f;
    for (int i = -12; i <= 12; ++i) {
        const float heading = i * 7.5f;
        float yaw = plan.yawNow;
        Vec3 pos = me;
        float cost = std::fabs(heading - plan.lastHeading) * 0.01f;
        bool lost = false;
        for (float t = kPlanStep; t <= kPlanSeconds + 1e-4f && !lost; t += kPlanStep) {
            yaw += Clamp(heading - yaw, -plan.turnRate * kPlanStep, plan.turnRate * kPlanStep);
            const Vec3 dir(std::sin(yaw * kDeg2Rad), 0, std::cos(yaw * kDeg2Rad));
            pos = pos + dir * (plan.runSpeed * kPlanStep);
            const Vec3 ballAt = pos + dir * kBallAhead + Vec3(0, 0.3f, 0);
            for (const Box& b : nearBoxes)
                if (b.Contains(ballAt, 0.45f)) {
                    cost += 2000 * (2 - t / kPlanSeconds);
                    lost = true;
                }
            for (const Near& n : near) {
                if (n.slack > n.closing * t) continue;
                const Vec3 e = Predict(n.o, ballAt, t);
                const float d = std::min(Flat(ballAt, e), Flat(pos, e));
                if (d < kTouch) {
                    cost += 2000 * (2 - t / kPlanSeconds);
                    lost = true;
                } else if (d < kComfort) {
                    cost += (kComfort - d) * (kComfort - d) * 4;
                }
            }
            if (Flat(pos, plan.goal) < 1.5f) break;
        }
        cost += Flat(pos, plan.goal);
        if (cost < bestCost) {
            bestCost = cost;
            bestHeading = heading;
        }
    }
    if (chosenCost) *chosenCost = bestCost;
    return bestHeading;
}

Vec3 FullArcPoint(const BallTransitionInfo::Arc& arc, Vec3 F, Vec3 T, float c, float fraction) {
    if (std::fabs(c) > 0.001f && arc.circleFound) return arc.circleCenter + Vec3::Slerp(F - arc.circleCenter, T - arc.circleCenter, fraction);
    return F + (T - F) * fraction;
}

// Every bend flown in full, in order; a later one must be clearly safer.
float FullBendSearch(const BendPlan& plan, const std::vector<Opponent>& opponents, const std::vector<Box>& boxes) {
    float best = 1e30f, bend = plan.bendBefore;
    for (int i = -19; i <= 19; ++i) {
        const float c = i * 0.05f;
        const Vec3 F = plan.from, T = plan.to[static_cast<size_t>(i + 19)];
        const auto arc = BallTransitionInfo::Compute(F, T, c);
        const float flight = arc.distance / plan.ballSpeed;
        float cost = std::fabs(c) * 0.5f;
        for (int k = 1; k <= 40; ++k) {
            const float f = k / 40.0f;
            const Vec3 p = FullArcPoint(arc, F, T, c, f);
            const float t = f * flight;
            for (const Box& b : boxes)
                if (b.Contains(p, 0.35f)) cost += 1000;
            if (plan.charged) continue;
            for (const Opponent& o : opponents) {
                const Vec3 at = o.follow != 0 ? o.position + Vec3(o.follow * (p.x - F.x), 0, 0) : Predict(o, p, t);
                const float d = Flat(p, at);
                if (d < kTouch + 0.3f) cost += 1000;
                else if (d < kComfort + 1) cost += (kComfort + 1 - d) * 2;
            }
        }
        if (cost < best - 1e-4f) {
            best = cost;
            bend = c;
        }
    }
    return bend;
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A made-up stretch of pitch around the carrier: side borders (one of them only for a
// ball in flight, now and then), a crowd of opponents standing or running, a goal ahead,
// to the side or within reach.
struct Pitch {
    RunPlan plan;
    std::vector<Opponent> opponents;
    std::vector<Box> boxes;
};

Pitch MakePitch(std::mt19937& rng, int crowd) {
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    Pitch s;
    const float width = uniform(4, 12);
    s.plan.me = {uniform(-width + 0.5f, width - 0.5f), 0, uniform(-40, 40)};
    s.plan.yawNow = uniform(0, 1) < 0.1f ? 180.0f : uniform(-180, 180);
    s.plan.lastHeading = std::floor(uniform(-12, 13)) * 7.5f;
    const float ahead = uniform(0, 1) < 0.2f ? uniform(0.5f, 4) : uniform(4, 40);
    s.plan.goal = s.plan.me + Vec3(uniform(-width, width), 0, ahead);
    s.plan.turnRate = uniform(0, 1) < 0.8f ? 270.0f : uniform(90, 720);
    s.plan.runSpeed = uniform(0, 1) < 0.8f ? 6.0f : uniform(3, 9);
    const bool killOnFly = uniform(0, 1) < 0.3f;
    s.boxes.push_back({{-width - 2, -1, -100}, {-width, 2, 100}, false});
    s.boxes.push_back({{width, -1, -100}, {width + 2, 2, 100}, killOnFly});
    if (uniform(0, 1) < 0.3f) s.boxes.push_back({{-2, -1, s.plan.me.z + 5}, {2, 2, s.plan.me.z + 6}, false});
    for (int i = 0; i < crowd; ++i) {
        Opponent o;
        o.position = s.plan.me + Vec3(uniform(-10, 10), 0, uniform(-6, 14));
        if (uniform(0, 1) < 0.5f) o.velocity = {uniform(-6, 6), 0, uniform(-6, 6)};
        o.speed = ChaseSpeed(o.velocity);
        s.opponents.push_back(o);
    }
    return s;
}

} // namespace

TEST(AutopilotSearch, HeadingIsTheOneAFullSearchChooses) {
    std::mt19937 rng(20261226);
    HeadingSearch search; // kept across scenes, as from frame to frame
    int scenes = 0, lostEverywhere = 0, safeWay = 0;
    for (int crowd : {0, 1, 3, 6, 12, 24}) {
        for (int i = 0; i < 400; ++i, ++scenes) {
            const Pitch s = MakePitch(rng, crowd);
            float cost = 0;
            const float full = FullHeadingSearch(s.plan, s.opponents, s.boxes, &cost);
            const float quick = search.Choose(s.plan, s.opponents, s.boxes);
            ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << scenes << " (crowd " << crowd << "): full " << full
                                               << ", quick " << quick << ", carrier at " << s.plan.me.x << ","
                                               << s.plan.me.z << " facing " << s.plan.yawNow;
            (cost >= 2000 ? lostEverywhere : safeWay) += 1;
        }
    }
    // The table holds both kinds of moment: a safe way out, and every heading lost.
    EXPECT_GT(lostEverywhere, 50);
    EXPECT_GT(safeWay, 50);
}

// The bounds that drop a heading early lean on how far a carrier gets in a step (a
// loss a step sooner costs far more than the distance won) and on where a run may end
// (certainly lost, near the goal, or at the last step), and the runs are laid out
// knowing that a yaw that stops turning stays put. Carriers from standing to far faster
// than any level's, turning slowly or at once, facing exactly along a heading (as at the
// start of a level) or between, with the goal just ahead or far off, among crowds that
// close in on every heading at about the same step.
TEST(AutopilotSearch, HeadingStaysExactForFastCarriersAndCloseCalls) {
    std::mt19937 rng(5150);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    HeadingSearch search;
    const struct {
        float runSpeed, turnRate;
        int crowd;
    } kinds[] = {{0, 270, 12}, {6, 30, 24}, {6, 5000, 24}, {40, 270, 12}, {300, 270, 6}, {2500, 720, 6}};
    int scene = 0;
    for (const auto& kind : kinds) {
        for (int i = 0; i < 150; ++i, ++scene) {
            Pitch s = MakePitch(rng, kind.crowd);
            s.plan.runSpeed = kind.runSpeed;
            s.plan.turnRate = kind.turnRate;
            if (i % 4 == 1) s.plan.yawNow = HeadingSearch::HeadingOf(static_cast<int>(uniform(0, 24.99f)));
            if (i % 3 == 0) s.plan.goal = s.plan.me + Vec3(uniform(-1.5f, 1.5f), 0, uniform(0.2f, 2.5f));
            // A ring of opponents a few metres out: every heading meets one at about the
            // same moment, and the comfort costs decide.
            if (i % 2 == 0)
                for (Opponent& o : s.opponents) {
                    const float a = uniform(-3.2f, 3.2f), r = uniform(2.5f, 4.5f);
                    o.position = s.plan.me + Vec3(std::sin(a) * r, 0, std::cos(a) * r);
                }
            const float full = FullHeadingSearch(s.plan, s.opponents, s.boxes);
            const float quick = search.Choose(s.plan, s.opponents, s.boxes);
            ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << scene << " (speed " << kind.runSpeed << ", turn "
                                               << kind.turnRate << "): full " << full << ", quick " << quick;
        }
    }
}

// Runs are ruled out unwalked when they are certainly lost too soon or end too far from
// the goal, judged from where each run is worked out to stand (off by a little, given
// away in the tests). Scenes where that judgement is closest: an opponent already
// touching the carrier, the carrier against a border and facing it, the goal passed by at
// about the distance that ends a run (just before a certain loss), a wall of opponents
// that catches each heading one step after the last, the goal within a stride or two of
// the carrier (a run may end on its first step, nearer than the distance that ends
// runs), and the goal straight ahead of a heading with last frame's heading halfway to
// the next one (neighbours reach it at about the same cost).
TEST(AutopilotSearch, HeadingStaysExactWhereRunsAreRuledOutUnwalked) {
    std::mt19937 rng(31337);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    HeadingSearch search;
    enum class Kind {
        TouchingAlready,
        AgainstBorder,
        GoalPassedBy,
        StaggeredWall,
        GoalWithinAStride,
        GoalBetweenNeighbours,
        GoalSkirtedByMany
    };
    int scene = 0;
    for (Kind kind : {Kind::TouchingAlready, Kind::AgainstBorder, Kind::GoalPassedBy, Kind::StaggeredWall,
                      Kind::GoalWithinAStride, Kind::GoalBetweenNeighbours, Kind::GoalSkirtedByMany}) {
        for (int i = 0; i < 250; ++i, ++scene) {
            Pitch s = MakePitch(rng, i % 4 == 0 ? 0 : 6);
            const RunPlan& p = s.plan;
            const float stride = p.runSpeed * kPlanStep;
            if (i % 3 == 0) s.plan.yawNow = HeadingSearch::HeadingOf(static_cast<int>(uniform(0, 24.99f)));
            switch (kind) {
            case Kind::TouchingAlready:
                s.opponents.push_back({p.me + Vec3(uniform(-1, 1), 0, uniform(-1, 1)), {}, kChaseSpeed, nullptr});
                break;
            case Kind::AgainstBorder: {
                const float side = uniform(0, 1) < 0.5f ? -1.0f : 1.0f;
                s.boxes.push_back({{p.me.x + side * uniform(0.2f, 1.2f) - 1, -1, -100},
                                   {p.me.x + side * uniform(0.2f, 1.2f) + 1, 2, 100}, false});
                s.plan.yawNow = side * uniform(60, 120);
                break;
            }
            case Kind::GoalPassedBy: {
                // The carrier faces a heading far from last frame's and passes the goal by
                // at about the distance that ends a run, a step or two before an opponent
                // waiting on its way; a ring of chasers loses every other heading.
                const int index = static_cast<int>(uniform(0, 24.99f));
                const float h = HeadingSearch::HeadingOf(index);
                s.plan.yawNow = h;
                s.plan.lastHeading = h > 0 ? -90.0f : 90.0f;
                const Vec3 dir(std::sin(h * kDeg2Rad), 0, std::cos(h * kDeg2Rad)), across(dir.z, 0, -dir.x);
                const float passed = 1 + static_cast<float>(i % 22), off = uniform(1.44f, 1.56f);
                s.plan.goal = p.me + dir * (stride * passed) + across * (i % 2 == 0 ? off : -off);
                s.opponents.clear();
                s.opponents.push_back({p.me + dir * (stride * (passed + uniform(4.2f, 5.5f)) + kBallAhead), {}, 0.1f, nullptr});
                const float ring = stride * (passed + uniform(1, 4)) + kTouch + 1;
                for (int k = 0; k < 16; ++k) {
                    const float a = static_cast<float>(k) * 0.3927f;
                    s.opponents.push_back({p.me + Vec3(std::sin(a) * ring, 0, std::cos(a) * ring), {}, 0.1f, nullptr});
                }
                break;
            }
            case Kind::GoalWithinAStride: {
                const float a = uniform(-3.2f, 3.2f), r = uniform(0.2f, 1.5f) + stride * uniform(0, 2);
                s.plan.goal = p.me + Vec3(std::sin(a) * r, 0, std::cos(a) * r);
                break;
            }
            case Kind::GoalBetweenNeighbours: {
                const int index = static_cast<int>(uniform(1, 23.99f));
                const float h = HeadingSearch::HeadingOf(index);
                s.plan.lastHeading = h + (i % 2 == 0 ? 3.75f : -3.75f);
                const Vec3 dir(std::sin(h * kDeg2Rad), 0, std::cos(h * kDeg2Rad));
                s.plan.goal = p.me + dir * (stride * static_cast<float>(2 + i % 18) + uniform(-0.2f, 0.2f));
                if (i % 3 == 0) s.opponents.clear();
                break;
            }
            case Kind::GoalSkirtedByMany: {
                // A heading passes the goal a few strides on, just inside the distance that
                // ends a run, so it arrives where it passes nearest; the headings beside it
                // arrive nearer or not at all, apart by about what turning to them costs.
                const int index = static_cast<int>(uniform(1, 23.99f));
                const float h = HeadingSearch::HeadingOf(index);
                s.plan.lastHeading = h + uniform(-10, 10);
                const Vec3 dir(std::sin(h * kDeg2Rad), 0, std::cos(h * kDeg2Rad)), across(dir.z, 0, -dir.x);
                const float off = uniform(1.1f, 1.5f) * (i % 2 == 0 ? 1 : -1);
                s.plan.goal = p.me + dir * (stride * uniform(2, 20)) + across * off;
                if (i % 3 == 0) s.opponents.clear();
                break;
            }
            case Kind::StaggeredWall:
                s.opponents.clear();
                for (int k = 0; k < 9; ++k) {
                    const float a = (static_cast<float>(k) - 4) * 0.35f, r = 3 + static_cast<float>(k % 3) * 0.3f;
                    s.opponents.push_back(
                        {p.me + Vec3(std::sin(a) * r, 0, std::cos(a) * r), {}, kChaseSpeed + uniform(0, 0.2f), nullptr});
                }
                break;
            }
            const float full = FullHeadingSearch(s.plan, s.opponents, s.boxes);
            const float quick = search.Choose(s.plan, s.opponents, s.boxes);
            ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << scene << ": full " << full << ", quick " << quick;
        }
    }
}

// The sketch of the runs the search rules runs out with stays within the room it is
// given (a ten-thousandth of the farthest coordinate the plan reaches) of where the
// laid-out runs stand, at every step, for carriers turning slowly, fast or not at all
// and facing any way; and its nearest approach to a point is no farther than the steps'
// (it may lie between two of them).
TEST(AutopilotSearch, SketchedRunsStayNearTheLaidOutOnes) {
    std::mt19937 rng(4242);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    HeadingFan fan;
    RunSketch sketch;
    constexpr int kSteps = HeadingFan::kSteps;
    RunPlan before;
    for (int i = 0; i < 300; ++i) {
        RunPlan plan = MakePitch(rng, 0).plan;
        const float turnRates[] = {270, 0, 30, 720, 5000};
        plan.turnRate = turnRates[i % 5];
        plan.runSpeed = i % 7 == 0 ? 300.0f : uniform(0, 9);
        if (i % 4 == 1) plan.yawNow = HeadingSearch::HeadingOf(static_cast<int>(uniform(0, 24.99f)));
        // The same facing and turn rate as the plan before, elsewhere and at another speed
        // (what is kept of the turns from one search to the next).
        if (i % 3 == 2) plan.yawNow = before.yawNow, plan.turnRate = before.turnRate;
        before = plan;
        const float reach = plan.runSpeed * (kPlanSeconds + kPlanStep) + kBallAhead + 0.5f;
        const float room = 1e-4f * (1 + std::max(std::fabs(plan.me.x), std::fabs(plan.me.z)) + reach);
        fan.Begin(plan);
        sketch.Begin(plan);
        ASSERT_TRUE(sketch.Holds());
        const Vec3 point = plan.me + Vec3(uniform(-8, 8), 0, uniform(-8, 8));
        for (int first = 0; first < HeadingFan::kLanes; first += HeadingFan::kGroup) {
            fan.LayOut(first, kSteps);
            for (int lane = first; lane < std::min(first + HeadingFan::kGroup, HeadingFan::kHeadings); ++lane) {
                float nearest = INFINITY;
                for (int k = 0; k < kSteps; ++k) {
                    const auto& exact = fan.At(k);
                    const RunSketch::Spots about = sketch.Around(first, k);
                    const auto l = static_cast<size_t>(lane);
                    const int j = lane - first;
                    const float off = std::max({std::fabs(exact.posX[l] - about.posX[j]), std::fabs(exact.posZ[l] - about.posZ[j]),
                                                std::fabs(exact.ballX[l] - about.ballX[j]), std::fabs(exact.ballZ[l] - about.ballZ[j])});
                    ASSERT_LT(off, room / 4) << "plan " << i << ", heading " << lane << ", step " << k;
                    nearest = std::min(nearest, Flat({exact.posX[l], 0, exact.posZ[l]}, point));
                    // No farther than the nearest step (within the room), nor much nearer.
                    const float approach = sketch.Approach(lane, k, point.x, point.z);
                    EXPECT_LT(approach, nearest + room / 2) << "plan " << i << ", step " << k;
                    EXPECT_GT(approach, nearest - plan.runSpeed * kPlanStep - room) << "plan " << i << ", step " << k;
                }
            }
        }
    }
}

// What the search keeps of the runs' turns from one search to the next depends on the
// carrier's facing and turn rate alone: searches one after another with the same facing
// and turn rate but from elsewhere, at other speeds, towards other goals and among other
// crowds choose what a full search chooses; so do searches where only one of the two
// repeats.
TEST(AutopilotSearch, HeadingStaysExactWhenTheFacingRepeats) {
    std::mt19937 rng(8086);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    HeadingSearch search;
    const float facings[] = {0, 37.5f, -81.2f, 180};
    const float turnRates[] = {270, 90};
    for (int i = 0; i < 600; ++i) {
        Pitch s = MakePitch(rng, i % 12);
        s.plan.yawNow = facings[(i / 5) % 4];
        s.plan.turnRate = turnRates[(i / 3) % 2];
        s.plan.runSpeed = i % 2 == 0 ? 6.0f : uniform(2, 9);
        const float full = FullHeadingSearch(s.plan, s.opponents, s.boxes);
        const float quick = search.Choose(s.plan, s.opponents, s.boxes);
        ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << i << ": facing " << s.plan.yawNow << ", full " << full
                                           << ", quick " << quick;
    }
}

// Equal costs go to the earlier heading: standing still with the last heading between
// 0 and 7.5 degrees, both cost the same, and 0 comes first.
TEST(AutopilotSearch, HeadingTieGoesToTheEarlierHeading) {
    RunPlan plan;
    plan.me = {0, 0, 0};
    plan.goal = {0, 0, 10};
    plan.runSpeed = 0;
    plan.lastHeading = 3.75f;
    HeadingSearch search;
    EXPECT_EQ(FullHeadingSearch(plan, {}, {}), 0.0f);
    EXPECT_EQ(search.Choose(plan, {}, {}), 0.0f);
}

TEST(AutopilotSearch, BendIsTheOneAFullSearchChooses) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    BendSearch search;
    for (int i = 0; i < 300; ++i) {
        const Pitch s = MakePitch(rng, i % 10);
        BendPlan plan;
        plan.from = s.plan.me + Vec3(0, 0.3f, 0.6f);
        const Vec3 to = s.plan.goal + Vec3(0, uniform(0, 1.5f), 0);
        for (int b = 0; b < BendPlan::kBends; ++b)
            plan.to[static_cast<size_t>(b)] = i % 3 == 0 ? to + Vec3(BendPlan::BendOf(b) * 2, 0, 0) : to;
        plan.ballSpeed = uniform(10, 30);
        plan.charged = i % 7 == 0;
        plan.bendBefore = 0.35f;
        std::vector<Opponent> opponents = s.opponents;
        if (i % 4 == 0 && !opponents.empty()) opponents[0].follow = uniform(0.3f, 1); // a goalkeeper
        const float full = FullBendSearch(plan, opponents, s.boxes);
        const float quick = search.Choose(plan, opponents, s.boxes);
        ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << i << ": full " << full << ", quick " << quick;
    }
}

// The bend search finds the least cost first and then goes through the bends in order
// only as far as it must: scenes where the straight pass is blocked, where mirrored
// opponents make bends on either side cost the same, where every arc crosses a border,
// and where several bends cost the same to within the margin a later one must clear.
TEST(AutopilotSearch, BendStaysExactWhereCostsAreClose) {
    std::mt19937 rng(1999);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    BendSearch search;
    enum class Kind { StraightBlocked, Mirrored, WallAcross, NearlyEqual };
    int scene = 0;
    for (Kind kind : {Kind::StraightBlocked, Kind::Mirrored, Kind::WallAcross, Kind::NearlyEqual}) {
        for (int i = 0; i < 80; ++i, ++scene) {
            BendPlan plan;
            plan.from = {0, 0.3f, 0};
            const Vec3 to(0, 0.3f, uniform(8, 25));
            for (int b = 0; b < BendPlan::kBends; ++b) plan.to[static_cast<size_t>(b)] = to;
            plan.ballSpeed = uniform(10, 30);
            plan.bendBefore = 0.35f;
            std::vector<Opponent> opponents;
            std::vector<Box> boxes;
            auto standing = [&](Vec3 at) { opponents.push_back({at, {}, kChaseSpeed, nullptr}); };
            switch (kind) {
            case Kind::StraightBlocked:
                for (int k = 0; k < 1 + i % 4; ++k) standing(to * uniform(0.2f, 0.8f) + Vec3(uniform(-0.5f, 0.5f), 0, 0));
                break;
            case Kind::Mirrored:
                for (int k = 0; k < 1 + i % 3; ++k) {
                    const Vec3 at(uniform(0.5f, 4), 0, to.z * uniform(0.2f, 0.8f));
                    standing(at);
                    standing({-at.x, at.y, at.z});
                }
                break;
            case Kind::WallAcross:
                boxes.push_back({{-30, -1, to.z * 0.5f}, {30, 2, to.z * 0.5f + 0.5f}, false});
                break;
            case Kind::NearlyEqual:
                // Opponents far off to the side each add a hair to one bend or another.
                for (int k = 0; k < 4; ++k) standing({(k % 2 == 0 ? 1.0f : -1.0f) * uniform(3.2f, 3.5f), 0, to.z * uniform(0.3f, 0.7f)});
                plan.charged = i % 5 == 0;
                break;
            }
            const float full = FullBendSearch(plan, opponents, boxes);
            const float quick = search.Choose(plan, opponents, boxes);
            ASSERT_EQ(Bits(full), Bits(quick)) << "scene " << scene << ": full " << full << ", quick " << quick;
        }
    }
}

// Points along an arc come out with the same bits as turning with Vec3::Slerp: bent and
// straight passes, a pass to where it starts, and ends on opposite sides of the centre.
TEST(AutopilotSearch, ArcPointsAreTheSlerpsPoints) {
    struct Case {
        Vec3 from, to;
        float bend;
    } cases[] = {
        {{0, 0.3f, 0}, {3, 0.3f, 12}, 0.45f},   {{0, 0.3f, 0}, {3, 0.3f, 12}, -0.95f},
        {{1, 0.3f, -4}, {-6, 1.2f, 20}, 0.05f}, {{0, 0.3f, 0}, {0, 0.3f, 15}, 0},
        {{2, 0.3f, 2}, {2, 0.3f, 2}, 0.5f},     {{-30, 0.3f, 60}, {-28, 0.9f, 75}, 0.7f},
    };
    for (const Case& c : cases) {
        const auto arc = BallTransitionInfo::Compute(c.from, c.to, c.bend);
        const ArcSampler path(arc, c.from, c.to, c.bend);
        for (int k = 0; k <= 40; ++k) {
            const float f = k / 40.0f;
            const Vec3 a = FullArcPoint(arc, c.from, c.to, c.bend, f), b = path.At(f);
            EXPECT_TRUE(Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z))
                << "bend " << c.bend << " at " << f;
        }
    }
    // Opposite ends: the turn goes through a plane of its own.
    BallTransitionInfo::Arc opposite;
    opposite.circleFound = true;
    opposite.circleCenter = {0, 0, 0};
    const ArcSampler half(opposite, {5, 0, 0}, {-5, 0, 0}, 0.5f);
    for (float f : {0.25f, 0.5f, 0.75f}) {
        const Vec3 a = Vec3::Slerp({5, 0, 0}, {-5, 0, 0}, f), b = half.At(f);
        EXPECT_TRUE(Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z)) << f;
    }
}
