// The carrier's steering: headings every 7.5 degrees from -90 to 90 are each run a
// little way ahead (turning as fast as the carrier can), against where the opponents
// will be and the borders; the one that ends nearest the goal without a touch wins, the
// first of equals (in the order of the headings) on a tie.
//
// The search runs every frame the ball is carried, so it takes shortcuts that can never
// change the heading it picks: a heading whose cost so far plus the least distance to
// the goal it could still reach cannot beat the best one is dropped, opponents too far
// off to matter at a moment are skipped, and sines and cosines are kept between frames.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/autopilot/AutopilotView.h"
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

class HeadingSearch {
public:
    static constexpr int kHeadings = 25; // -90 to 90 degrees, 7.5 apart
    static float HeadingOf(int index) { return (index - kHeadings / 2) * 7.5f; }

    // The chosen heading in degrees from +z. `opponents` are the standing ones (with
    // position, velocity and chase speed), `boxes` the borders.
    float Choose(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                 const std::vector<AutopilotView::Box>& boxes);

private:
    // A heading's place in the order of the headings and the cost it was run to.
    struct Candidate {
        float cost;
        int index;
    };
    // The tie rule of trying the headings in order and keeping the first lowest.
    static bool Beats(Candidate a, Candidate b) { return a.cost < b.cost || (a.cost == b.cost && a.index < b.index); }

    // What a quick look ahead tells of a heading: the least it can cost, and the step by
    // which it is certainly lost (-1: none seen).
    struct Outlook {
        Candidate least;
        int lossStep;
    };
    // The carrier's run along one heading, a step at a time, as the plan moves it.
    struct Stride {
        float heading, yaw;
        Vec3 pos;
        Vec3 dir, ballAt;
        float t = 0;         // the time at the end of the last step
        int step = 0;        // steps taken
        uint32_t dirYaw = 0; // the yaw `dir` is for
        void Next(HeadingSearch& search, const RunPlan& plan);
    };

    void GatherNear(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                    const std::vector<AutopilotView::Box>& boxes);
    void MarkReach();
    Outlook Foresee(const RunPlan& plan, int index);
    // The cost of running the heading; false as soon as it can no longer beat `best`.
    bool Run(const RunPlan& plan, const Outlook& outlook, Candidate best, float& cost);
    // The least distance from the goal a run at `pos` can end at, with `run` metres
    // left, facing `yaw` (direction `dirNow`) and turning to `heading`.
    float LeastToGoal(Vec3 pos, Vec3 goal, float toGoal, float yaw, Vec3 dirNow, float heading, Vec3 dirHeading,
                      float run) const;
    Vec3 Direction(float yaw);

    // Only what the plan can come near: an opponent, how far beyond reach it stands and
    // how fast the carrier and it can close that distance.
    struct Near {
        AutopilotView::Opponent o;
        float slack = 0, closing = 0;
        float reachSpeed = 0; // no faster than this does it get anywhere in the plan
    };
    std::vector<Near> near_;
    std::vector<AutopilotView::Box> nearBoxes_;
    std::array<Outlook, kHeadings> order_{}; // the headings by their least cost
    // Per step of the plan: the squared distance within which each near opponent may
    // add to the cost (-1: it cannot yet), and those that surely touch a ball within a
    // squared distance (threats_ from threatsFrom_[step] to threatsFrom_[step + 1]).
    std::vector<float> clearSquared_;
    struct Threat {
        float x, z, touchSquared;
    };
    std::vector<Threat> threats_;
    std::array<uint32_t, 65> threatsFrom_{};
    // Room for float rounding in the bounds, from how far from the origin things stand.
    float slop_ = 0;
    float stepBound_ = 0; // no step of the run is longer

    // Unit directions by the bits of their yaw, kept from frame to frame (the headings
    // settle at the same 25 angles each frame).
    struct Slot {
        uint32_t yawBits = 0;
        bool used = false;
        Vec3 dir;
    };
    std::array<Slot, 256> directions_{};
};

} // namespace Dravik::App
