/*
 * Stores pointer input as runs of identical frames, plays it back through a cursor and converts it
 * to and from text. Add is the one way frames get in, for live recording and for Parse alike, so
 * equal neighbours are merged in both cases. frameCount_ must equal the sum of the run counts;
 * code that edits runs directly would break that. Save and Load wrap Text and Parse with file
 * access.
 */
#include "app/InputRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/store/AtomicFile.h"

namespace Dravik::App {

namespace {
// Exact comparison on purpose: a tolerance would merge frames that differ slightly, and the replay
// would no longer match.
bool Same(const RecordedFrame& a, const RecordedFrame& b) {
    return a.pointer.held == b.pointer.held && a.pointer.position.x == b.pointer.position.x &&
           a.pointer.position.y == b.pointer.position.y && a.seconds == b.seconds;
}

// Floats with nine significant digits read back to the same bits.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
} // namespace

// Adding 3 and then 2 of the same frame gives one run of 5. Only the last run is looked at, so A,
// B, A stays three runs and the order is kept.
void InputRecord::Add(const RecordedFrame& f, long count) {
    if (count <= 0) return;
    if (!runs.empty() && Same(runs.back().frame, f)) runs.back().count += count;
    else runs.push_back({f, count});
    frameCount_ += count;
}

// With runs of 5, 4 and 3 and n = 7, the first stays 5, the second is cut to 2 and the third is
// dropped. Zero or a negative n removes everything.
void InputRecord::KeepFirst(long n) {
    if (n >= frameCount_) return;
    long kept = 0;
    size_t i = 0;
    for (; i < runs.size() && kept < n; ++i) {
        runs[i].count = std::min(runs[i].count, n - kept);
        kept += runs[i].count;
    }
    runs.resize(i);
    frameCount_ = kept;
}

// For a run of 2, the first call leaves inRun_ at 1 and the second moves on to the next run. The
// record must outlive the cursor and keep its runs unchanged meanwhile.
RecordedFrame InputRecord::Cursor::Next() {
    const FrameRun& run = record_->runs[run_];
    if (++inRun_ >= run.count) {
        ++run_;
        inRun_ = 0;
    }
    return run.frame;
}

std::string InputRecord::Text() const {
    std::ostringstream os;
    os << "dravik-input 1\nscreen " << screenWidth << " " << screenHeight << "\nlevel " << level << "\n";
    for (const FrameRun& run : runs) {
        const RecordedFrame& f = run.frame;
        os << run.count << " " << (f.pointer.held ? 1 : 0) << " " << Num(f.pointer.position.x) << " "
           << Num(f.pointer.position.y) << " " << Num(f.seconds) << "\n";
    }
    return os.str();
}

bool InputRecord::Save(const std::string& path, std::string& error) const {
    // Written whole or not at all: a full disk keeps the old recording.
    std::string why;
    if (!Store::WriteFileAtomic(path, Text(), why)) {
        error = "dravik: cannot write the recording \"" + path + "\": " + why;
        return false;
    }
    return true;
}

bool InputRecord::Load(const std::string& path, std::string& error) {
    std::string text, why;
    switch (Store::ReadWholeFile(path, text, why, kMaxFileBytes)) {
    case Store::ReadResult::Ok:
        return Parse(text, path, error);
    case Store::ReadResult::Missing:
        error = "dravik: cannot read the recording \"" + path + "\": there is no such file";
        return false;
    case Store::ReadResult::TooLarge:
        error = "dravik: the recording \"" + path + "\" holds more than " + std::to_string(kMaxFileBytes) +
                " bytes; expected a recording made by --record";
        return false;
    default:
        error = "dravik: cannot read the recording \"" + path + "\": " + why;
        return false;
    }
}

// Frames are cleared at the start and again on failure, so a refused text never leaves part of a
// recording. Screen size and level keep whatever was read by then.
bool InputRecord::Parse(const std::string& text, const std::string& label, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& expected) {
        error = "dravik: " + label + " line " + std::to_string(lineNo) + ": expected " + expected;
        Clear();
        return false;
    };
    // Blank lines and # comments are skipped but still counted, so the line number in an error
    // matches the file.
    auto next = [&]() -> bool {
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] != '#') return true;
        }
        return false;
    };
    // Every value must have been read and nothing may follow: "level 3 4" is refused.
    auto exact = [](std::istringstream& s) {
        std::string rest;
        return !s.fail() && !(s >> rest);
    };
    Clear();
    if (!next() || line != "dravik-input 1") return fail("the first line \"dravik-input 1\"");
    {
        std::string word;
        if (!next()) return fail("\"screen WIDTH HEIGHT\"");
        std::istringstream s(line);
        s >> word >> screenWidth >> screenHeight;
        if (word != "screen" || !exact(s) || screenWidth < 1 || screenHeight < 1 || screenWidth > 16384 ||
            screenHeight > 16384)
            return fail("\"screen WIDTH HEIGHT\" with sizes from 1 to 16384");
    }
    {
        std::string word;
        if (!next()) return fail("\"level N\"");
        std::istringstream s(line);
        s >> word >> level;
        if (word != "level" || !exact(s) || level < 0) return fail("\"level N\" with N of 0 or more");
    }
    while (next()) {
        std::istringstream s(line);
        long count = 0;
        int held = 0;
        double x = 0, y = 0, seconds = 0;
        s >> count >> held >> x >> y >> seconds;
        // Length is tested again as a float because 1e-60 is above 0 as a double but becomes 0
        // once stored. The negated range test also refuses a NaN.
        if (!exact(s) || count < 1 || (held != 0 && held != 1) || !std::isfinite(x) || !std::isfinite(y) ||
            std::fabs(x) > 1e6 || std::fabs(y) > 1e6 || !(seconds > 0 && seconds <= 1 && static_cast<float>(seconds) > 0))
            return fail("\"COUNT HELD X Y SECONDS\": COUNT of 1 or more, HELD 0 or 1, X and Y in pixels, "
                        "SECONDS above 0 and at most 1");
        // Subtracting avoids overflow, which frameCount_ + count could hit with a huge count. With
        // 9,999,990 frames in, 10 more fit and 11 do not.
        if (count > kMaxFrames - frameCount_)
            return fail("at most " + std::to_string(kMaxFrames) + " frames in all");
        RecordedFrame f;
        f.pointer.held = held == 1;
        f.pointer.position = {static_cast<float>(x), static_cast<float>(y)};
        f.seconds = static_cast<float>(seconds);
        Add(f, count);
    }
    return true;
}

} // namespace Dravik::App
