// The carrier's steering: headings every 7.5 degrees from -90 to 90 are each run a
// little way ahead (turning as fast as the carrier can), against where the opponents
// will be and the borders; the one that ends nearest the goal without a touch wins, the
// first of equals (in the order of the headings) on a tie.
//
// The search runs every frame the ball is carried, so it takes shortcuts that can never
// change the heading it picks: the runs go four headings at a time, side by side
// (HeadingFan), each lane with the very operations of a run of its own; a run whose
// cost so far plus the least it must still add cannot beat the best one stops;
// opponents too far off to matter at a moment are skipped.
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

    // A border box as the ball meets it on the ground; only those the ball is low enough
    // to run into.
    struct GroundBox {
        float loX, hiX, loZ, hiZ;
    };

    void GatherNear(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                    const std::vector<AutopilotView::Box>& boxes);
    void MarkReach();
    // Runs the four headings from lane `first` on, keeping in `best` the best run so far.
    void RunGroup(const RunPlan& plan, int first, Candidate& best);

    HeadingFan fan_;
    // Only what the plan can come near: an opponent, how far beyond reach it stands and
    // how fast the carrier and it can close that distance.
    struct Near {
        AutopilotView::Opponent o;
        float slack = 0, closing = 0;
        float reachSpeed = 0; // no faster than this does it get anywhere in the plan
    };
    std::vector<Near> near_;
    std::vector<GroundBox> boxes_;
    // Per step of the plan, for each near opponent: the squared distance within which it
    // may add to the cost (-1: it cannot yet).
    std::vector<float> clearSquared_;
    // Room for float rounding in the bounds, from how far from the origin things stand.
    float slop_ = 0;
    float stepBound_ = 0; // no step of the run is longer
};

} // namespace Dravik::App
