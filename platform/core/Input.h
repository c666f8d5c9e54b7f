// The primary pointer: the first touch or the left mouse button. The window backend or
// a test (or a replay) writes one PointerFrame per frame; the game only reads. Positions
// are in pixels with the origin at the bottom-left of the screen.
#pragma once

#include "platform/core/Math.h"

namespace Dravik {

struct PointerFrame {
    bool held = false;     // down at the end of this frame
    Vec2 position;         // pixels, origin bottom-left
};

class Input {
public:
    // Starts a new frame with what the pointer did; pressed/released derive from the
    // previous frame's held state.
    static void BeginFrame(const PointerFrame& frame);
    static void SetScreenSize(int width, int height);
    static void Reset();

    static bool Held() { return held_; }
    static bool Pressed() { return pressed_; }   // went down this frame
    static bool Released() { return released_; } // went up this frame
    static Vec2 Position() { return position_; }
    static int ScreenWidth() { return width_; }
    static int ScreenHeight() { return height_; }

private:
    static inline bool held_ = false, pressed_ = false, released_ = false;
    static inline Vec2 position_;
    static inline int width_ = 1080, height_ = 1920;
};

} // namespace Dravik
