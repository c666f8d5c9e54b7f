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

// Identical frames one after another, kept once with their count: a run of any length
// costs the same memory, as it does in the file.
struct FrameRun {
    RecordedFrame frame;
    long count = 0;
};

struct InputRecord {
    static constexpr long kMaxFrames = 10'000'000; // about 46 hours at 60 frames a second
    static constexpr size_t kMaxFileBytes = 64u << 20; // over 2 million distinct frames
    int screenWidth = 1080, screenHeight = 1920;
    int level = 0; // 0-based level the run played
    std::vector<FrameRun> runs;

    long FrameCount() const { return frameCount_; }
    bool Empty() const { return frameCount_ == 0; }
    void Clear() {
        runs.clear();
        frameCount_ = 0;
    }
    // `count` more frames like `f`; they join the last run when it holds the same frame.
    void Add(const RecordedFrame& f, long count = 1);
    // Keeps the first `n` frames.
    void KeepFirst(long n);

    // Plays the frames in order, one at a time, without spelling the runs out.
    class Cursor {
    public:
        explicit Cursor(const InputRecord& record) : record_(&record) {}
        bool Done() const { return run_ >= record_->runs.size(); }
        RecordedFrame Next(); // not when Done()
    private:
        const InputRecord* record_;
        size_t run_ = 0;
        long inRun_ = 0;
    };

    // Writes the file; false with a one-line error.
    bool Save(const std::string& path, std::string& error) const;
    // Reads a file (a regular file of at most kMaxFileBytes); false with a one-line error
    // naming the file, the line and what was expected.
    bool Load(const std::string& path, std::string& error);
    // The same from text (label names the source in errors).
    bool Parse(const std::string& text, const std::string& label, std::string& error);
    std::string Text() const;

private:
    long frameCount_ = 0;
};

} // namespace Dravik::App
