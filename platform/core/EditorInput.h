// What a level editor reads of the mouse, the keyboard and the fingers in one frame,
// beside the primary pointer the game reads: the panning button or two fingers, the
// wheel, the spread of a pinch and the keys pressed. The window backend (or a test)
// fills one frame per frame; no SDL type appears here.
#pragma once

#include <cctype>
#include <vector>

#include "platform/core/Input.h"

namespace Dravik {

// Keys by the character they type (letters lower case, digits) or a few named ones.
enum class Key : int {
    Unknown = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    F1 = 1001,
    F12 = 1012,
};
inline Key KeyOf(char c) { return static_cast<Key>(std::tolower(static_cast<unsigned char>(c))); }

struct KeyStroke {
    Key key = Key::Unknown;
    bool ctrl = false;  // Control (or Command on a Mac keyboard)
    bool shift = false;
    bool Is(char c) const { return key == KeyOf(c); }
};

struct EditorInputFrame {
    PointerFrame pointer;     // left button or the only finger, as the game reads it
    bool panHeld = false;     // right (or middle) button, or two fingers, held at the end of the frame
    Vec2 panPosition;         // pixels, origin bottom-left: the cursor, or the two fingers' midpoint
    float pinchSpread = 0;    // two fingers: their distance in pixels; 0 without a pinch
    float wheel = 0;          // notches turned this frame, positive away from the user
    Vec2 hover;               // the cursor, pixels, also when no button is held
    std::vector<KeyStroke> keys; // pressed this frame, in order (repeats included)
};

} // namespace Dravik
