/*
 * Turns the pointer's held state in successive frames into pressed and released flags that last
 * one frame.
 */
#include "platform/core/Input.h"

namespace Dravik {

void Input::BeginFrame(const PointerFrame& frame) {
    // Both flags need the previous held_, so it is overwritten after them.
    pressed_ = frame.held && !held_;
    released_ = !frame.held && held_;
    held_ = frame.held;
    position_ = frame.position;
}

void Input::SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void Input::Reset() {
    held_ = pressed_ = released_ = false;
    position_ = {};
}

} // namespace Dravik
