// A recording of a run's pointer input, frame by frame, so the run can be played back
// exactly. The file is plain text (see docs/input-recording.md):
//   dravik-input 1
//   screen 1080 1920
//   level 0
//   <count> <held 0|1> <x> <y> <seconds>      one line per run of identical frames
// Positions are pixels from the bottom-left corner; seconds is the frame's length.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Input.h"

namespace Dravik::App {

struct RecordedFrame {
    PointerFrame pointer;
    float seconds = 1.0f / 60.0f;
};

struct InputRecord {
    static constexpr long kMaxFrames = 10'000'000; // about 46 hours at 60 frames a second
    int screenWidth = 1080, screenHeight = 1920;
    int level = 0; // 0-based level the run played
    std::vector<RecordedFrame> frames;

    // Writes the file; false with a one-line error.
    bool Save(const std::string& path, std::string& error) const;
    // Reads a file; false with a one-line error naming the file, the line and what was expected.
    bool Load(const std::string& path, std::string& error);
    // The same from text (label names the source in errors).
    bool Parse(const std::string& text, const std::string& label, std::string& error);
    std::string Text() const;
};

} // namespace Dravik::App
