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
#include "app/autopilot/Lanes4.h"
#include "app/autopilot/RunPlan.h"
#include "app/autopilot/RunSketch.h"
#include "platform/core/Math.h"

namespace Dravik::App {

class HeadingSearch {
public:
    static constexpr int kHeadings = HeadingFan::kHeadings;
    static float HeadingOf(int index) { return HeadingFan::HeadingOf(index); }
    // Where four runs stand at a step.
    using Lanes = RunSketch::Spots;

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

    // Four headings from lane `first` on as their runs start: what turning to them costs,
    // and which are still to be run.
    struct Group {
        Lanes4::Float4 cost, heading, headingX, headingZ;
        Lanes4::Mask4 live, index;
        // The least distance to the goal a run can end with, and which runs may reach
        // the goal on the way (before the last step).
        Lanes4::Float4 endLeast = {};
        Lanes4::Mask4 mayArrive = {-1, -1, -1, -1};
        int first = 0;
        bool known = false;
    };

    void GatherNear(const RunPlan& plan, const std::vector<AutopilotView::Opponent>& opponents,
                    const std::vector<AutopilotView::Box>& boxes);
    struct Near;
    static int FirstStepInReach(const Near& n);
    Group StartGroup(const RunPlan& plan, int first);
    Lanes LanesAt(int first, int step) const;
    // The lanes of `live` certainly lost at `step`, from spots off by less than slop_.
    Lanes4::Mask4 CertainlyLostAt(int step, const Lanes& around, Lanes4::Mask4 live) const;
    // Which runs whose costs are at least `least` may still beat `best`.
    static Lanes4::Mask4 CanBeat(Lanes4::Float4 least, Lanes4::Mask4 index, Candidate best);
    // The lanes that may come within reach of the goal at a step before `before`
    // (`then`: where they stand at `before`, about). Where `least` is given, it gets for
    // those lanes about the least distance to the goal the steps before `before` come to.
    Lanes4::Mask4 MayArrive(const RunPlan& plan, int first, int before, const Lanes& then,
                            Lanes4::Float4* least = nullptr);
    // Takes out of the group the runs that cannot beat `best` whatever the walk finds.
    void DropCertainLosses(const RunPlan& plan, Group& group, Candidate best);
    // Takes out of the group the runs certainly lost at `step` that cannot reach the
    // goal before it.
    void DropIfLostAt(const RunPlan& plan, Group& group, int step);
    // The same with the spots at `step` and the lanes that may arrive before it known.
    void DropIfLostAt(Group& group, int step, const Lanes& at, Lanes4::Mask4 mayArrive);
    // Runs the group's live headings, keeping in `best` the best run so far.
    void RunGroup(const RunPlan& plan, const Group& group, Candidate& best);
    // The lanes that may still beat `best` after step `k`.
    Lanes4::Mask4 CanStillWin(const RunPlan& plan, const Group& g, int k, Lanes4::Float4 cost, Lanes4::Float4 toGoal,
                              Candidate best) const;

    HeadingFan fan_;
    RunSketch sketch_;
    // Only what the plan can come near: an opponent, how far beyond reach it stands and
    // how fast the carrier and it can close that distance.
    struct Near {
        AutopilotView::Opponent o;
        float slack = 0, closing = 0;
        float reachSpeed = 0; // no faster than this does it get anywhere in the plan
        int firstStep = 0;    // no step before this can it add to a cost
        float perStep = 0;    // 1 / the most a step can close the gap to it
    };
    std::vector<Near> near_;
    std::vector<GroundBox> boxes_;
    std::vector<int> wake_, boxWake_; // per near opponent and border, the step a run looks at it next
    float ballPerStep_ = 0;           // 1 / the most a step moves the ball (or the carrier), less rounding
    std::array<Group, HeadingFan::kLanes / HeadingFan::kGroup> groups_{}; // the headings, kept
    // Room for float rounding in the bounds, from how far from the origin things stand.
    float slop_ = 0;
    // Per heading, the step its run was found lost at this search (-1: not known), and
    // the first heading of the group searched first.
    std::array<int, HeadingFan::kLanes> lostAt_{};
    int lastFirst_ = 0;
    float stepBound_ = 0; // no step of the run is longer
    // No run ends nearer the goal than this: it ends at the first step within reach of the
    // goal (or sooner), and the step before was out of reach, or it was the start.
    float goalFloor_ = 0;
};

} // namespace Dravik::App
