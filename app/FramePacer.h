// Paces a window's game frames by the clock. The game always advances in frames of their
// own length (1/60 s, or a recording's frame lengths), the same frames a headless run
// plays, however long the window takes to show a picture: a slow display runs several
// game frames before one picture, a fast one waits. So the game, and the autopilot that
// plays it, behave in a window exactly as they do headless.
#pragma once

namespace Dravik::App {

class FramePacer {
public:
    // Real time owed to the game is capped here: after a stall (a dragged window, a
    // debugger) the game slows down instead of running seconds of frames unseen.
    static constexpr double kMaxBacklog = 0.1;

    // Real seconds went by since the last call.
    void Elapse(double realSeconds);
    // Whether a frame of `frameSeconds` is due now; if so, its time is taken.
    bool Take(double frameSeconds);
    // Real seconds until a frame of `frameSeconds` is due (0 when it is).
    double Until(double frameSeconds) const;
    // Forgets the time owed (the player was away: that time is not played).
    void Reset() { owed_ = 0; }

private:
    double owed_ = 0;
};

} // namespace Dravik::App
