// The carrier's steering: headings every 7.5 degrees from -90 to 90 are each run a
// little way ahead (turning as fast as the carrier can), against where the opponents
// will be and the borders; the one that ends nearest the goal without a touch wins, the
// first of equals (in the order of the headings) on a tie.
//
// The search runs every frame the ball is carried, so it takes shortcuts that can never
// change the heading it picks: all runs are laid out side by side once (HeadingFan); a
// quick look over all of them at once finds where each is certainly lost; a heading
// whose cost so far plus the least it must still add cannot beat the best one is
// dropped; opponents too far off to matter at a moment are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/autopilot/AutopilotView.h"
#include "app/autopilot/HeadingFan.h"
#include "app/autopilot/RunPlan.h"
#include "platform/core/Math.h"

namespace Dravik::App {

class HeadingSearch {
public:
    static constexpr int kHeadings = HeadingFan::kHeadings;
    static float HeadingOf(int index) { return HeadingFan::HeadingOf(index); }

    // The chosen heading in degrees from +z. `opponents` are the standing ones (with
    // position, velocity and chase speed), `boxes` the borders.
    float Choose(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                 const std::vector<AutopilotView::Box>& boxes);

private:
    static constexpr int kSteps = HeadingFan::kSteps;

    // A heading's place in the order of the headings and the cost it was run to.
    struct Candidate {
        float cost;
        int index;
    };
    // The tie rule of trying the headings in order and keeping the first lowest.
    static bool Beats(Candidate a, Candidate b) { return a.cost < b.cost || (a.cost == b.cost && a.index < b.index); }

    // What the quick look tells of a heading's run: how it may end and from which step,
    // and the least it can cost.
    struct Outlook {
        enum class End : uint8_t {
            Open,    // neither a certain loss nor the goal within reach: it runs to the end
            Lost,    // certainly lost by `step`, and the goal out of reach before
            Arrives, // it may reach the goal at `step`, and is not certainly lost before
        };
        Candidate least;
        End end = End::Open;
        int step = 0;       // the first step the run may end at
        float lossCost = 0; // Lost: what the loss at `step` costs; Open: the least the run adds
        float goalThere = 0; // Lost: the distance to the goal at `step`
    };
    // A border box as the ball meets it on the ground; only those the ball is low enough
    // to run into.
    struct GroundBox {
        float loX, hiX, loZ, hiZ;
        bool Holds(float x, float z) const { return x > loX && x < hiX && z > loZ && z < hiZ; }
    };

    void GatherNear(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                    const std::vector<AutopilotView::Box>& boxes);
    void MarkReach();
    void Foresee(const RunPlan& plan);
    // The cost of running the heading; false as soon as it can no longer beat `best`.
    bool Run(const RunPlan& plan, const Outlook& outlook, Candidate best, float& cost);
    // The least a certain loss at the end of a run still adds to `costSoFar`.
    static float LossAhead(const Outlook& outlook, float costSoFar);
    // The least distance from the goal a run at `pos` can end at, with `run` metres
    // left, facing `yaw` (direction `dirNow`) and turning to `heading`.
    float LeastToGoal(Vec3 pos, Vec3 goal, float toGoal, float yaw, Vec3 dirNow, float heading, Vec3 dirHeading,
                      float run) const;

    HeadingFan fan_;
    std::array<Outlook, kHeadings> outlooks_{};
    // Only what the plan can come near: an opponent, how far beyond reach it stands and
    // how fast the carrier and it can close that distance.
    struct Near {
        AutopilotView::Opponent o;
        float slack = 0, closing = 0;
        float reachSpeed = 0; // no faster than this does it get anywhere in the plan
    };
    std::vector<Near> near_;
    std::vector<GroundBox> boxes_;
    // Per step of the plan: the squared distance within which each near opponent may
    // add to the cost (-1: it cannot yet), and those that surely touch a ball within a
    // squared distance (threats_ from threatsFrom_[step] to threatsFrom_[step + 1]).
    std::vector<float> clearSquared_;   // rows of nearStride_ per step
    std::vector<float> nearX_, nearZ_;  // where they stand, side by side
    size_t nearStride_ = 0;             // near opponents, padded to whole groups of four
    struct Threat {
        float x, z, touchSquared;
    };
    std::vector<Threat> threats_;
    std::array<uint32_t, kSteps + 1> threatsFrom_{};
    // Room for float rounding in the bounds, from how far from the origin things stand.
    float slop_ = 0;
    float stepBound_ = 0; // no step of the run is longer
};

} // namespace Dravik::App
