// Turns raw pointer events (a touch or the left mouse button) into one PointerFrame per
// frame for Input::BeginFrame. A press and release that both land inside one frame
// still count: the frame reports the pointer held and the release follows next frame,
// so a quick tap is never lost. Positions are pixels, origin bottom-left.
#pragma once

#include "platform/core/Input.h"

namespace Dravik {

class PointerTracker {
public:
    void Down(Vec2 pixels);
    void Move(Vec2 pixels);
    void Up(Vec2 pixels);
    // Forgets everything (the window lost focus): the pointer reads as up.
    void Cancel();
    // The frame to hand to Input::BeginFrame; call once per frame after the events.
    PointerFrame EndFrame();
    bool Held() const { return held_; }

private:
    bool held_ = false;          // current state of the button or finger
    bool wentDown_ = false;      // a press happened since the last frame
    bool releaseLater_ = false;  // a tap inside one frame: report the release next frame
    Vec2 position_;
};

} // namespace Dravik
