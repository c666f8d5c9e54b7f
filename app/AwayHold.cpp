/*
 * Calls the mixer only when the away state changes, and skips from the second away frame in a row;
 * destruction releases a hold.
 */
#include "app/AwayHold.h"

#include "platform/audio/AudioMixer.h"

namespace Dravik::App {

AwayHold::~AwayHold() {
    if (holding_) AudioMixer::Instance().SetHeld(false);
}

bool AwayHold::SkipFrame(bool away) {
    if (!enabled_) return false;
    const bool skip = away && wasAway_;
    wasAway_ = away;
    if (away != holding_) {
        holding_ = away;
        AudioMixer::Instance().SetHeld(away);
    }
    return skip;
}

} // namespace Dravik::App
