/*
 * Folds pointer events into flags that EndFrame reads and then resets for the next frame.
 */
#include "platform/render/Pointer.h"

namespace Dravik {

void PointerTracker::Down(Vec2 p) {
    if (!held_) wentDown_ = true;
    held_ = true;
    // A new press in the same frame cancels the pending release, since the pointer is down again.
    releaseLater_ = false;
    position_ = p;
}

void PointerTracker::Move(Vec2 p) { position_ = p; }

void PointerTracker::Up(Vec2 p) {
    if (held_ && wentDown_) releaseLater_ = true; // pressed and released inside one frame
    held_ = false;
    position_ = p;
}

void PointerTracker::Cancel() {
    held_ = wentDown_ = releaseLater_ = false;
}

PointerFrame PointerTracker::EndFrame() {
    PointerFrame f;
    f.position = position_;
    f.held = held_ || releaseLater_;
    wentDown_ = false;
    releaseLater_ = false;
    return f;
}

} // namespace Dravik
