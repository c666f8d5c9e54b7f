#include "app/FramePacer.h"

#include <algorithm>

namespace Dravik::App {

namespace {
// A frame a hair short of due counts as due, so that 1/60 s frames measured by a
// clock never drift into a skipped frame.
constexpr double kTolerance = 1e-6;
} // namespace

void FramePacer::Elapse(double realSeconds) {
    if (!(realSeconds > 0)) return; // a clock that stood still or went back
    owed_ = std::min(owed_ + realSeconds, kMaxBacklog);
}

bool FramePacer::Take(double frameSeconds) {
    if (owed_ + kTolerance < frameSeconds) return false;
    owed_ = std::max(0.0, owed_ - frameSeconds);
    return true;
}

double FramePacer::Until(double frameSeconds) const { return std::max(0.0, frameSeconds - owed_ - kTolerance); }

} // namespace Dravik::App
