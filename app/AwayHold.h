// Holds a live window run while the player is away (the window lost the focus, was
// minimised or the app went to the background): game time stops and every sound is
// held where it is, and all of it goes on when the window is back. The frame in which
// the player leaves still runs, so the game sees the finger let go before it holds.
// Replays and screenshot runs play every frame whatever the window does; headless runs
// have no window and never hold.
#pragma once

namespace Dravik::App {

class AwayHold {
public:
    explicit AwayHold(bool enabled) : enabled_(enabled) {}
    ~AwayHold();
    AwayHold(const AwayHold&) = delete;
    AwayHold& operator=(const AwayHold&) = delete;

    // Once per frame, after the window's events, with whether the window is away. True
    // when this frame must not run.
    bool SkipFrame(bool away);
    bool Holding() const { return holding_; }

private:
    bool enabled_;
    bool wasAway_ = false;
    bool holding_ = false;
};

} // namespace Dravik::App
