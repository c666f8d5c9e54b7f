// The window's pacing: whatever the display's picture rate, the game gets whole 1/60 s
// frames at the clock's pace, and a stall slows it down instead of making it jump.
#include <gtest/gtest.h>

#include <cmath>

#include "app/FramePacer.h"

using Dravik::App::FramePacer;

TEST(FramePacer, GivesSixtyFramesASecondWhateverThePictureRate) {
    constexpr double kFrame = 1.0 / 60.0;
    struct Case {
        const char* display;
        double picture;   // seconds between pictures
        double jitter;    // each picture is this much longer or shorter, alternating
        int mostPerPicture;
    } cases[] = {
        {"60 Hz", 1.0 / 60, 0, 1},        {"30 Hz", 1.0 / 30, 0, 2},
        {"25 Hz, slow software GL", 0.04, 0, 3}, {"144 Hz", 1.0 / 144, 0, 1},
        {"about 60 Hz, jittery", 1.0 / 60, 0.004, 2},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        int frames = 0, most = 0;
        double clock = 0;
        for (int i = 0; clock < 10 - 1e-9; ++i) {
            const double dt = c.picture + (i % 2 ? c.jitter : -c.jitter);
            clock += dt;
            pacer.Elapse(dt);
            int now = 0;
            while (pacer.Take(kFrame)) ++now;
            frames += now;
            most = std::max(most, now);
        }
        EXPECT_NEAR(frames, clock * 60, 1.01) << c.display;
        EXPECT_LE(most, c.mostPerPicture) << c.display;
    }
}

TEST(FramePacer, AStallIsPlayedAsATenthOfASecondAndTimeAwayNotAtAll) {
    FramePacer pacer;
    pacer.Elapse(2.5); // a dragged window
    int frames = 0;
    while (pacer.Take(1.0 / 60)) ++frames;
    EXPECT_EQ(frames, 6);
    EXPECT_NEAR(pacer.Until(1.0 / 60), 1.0 / 60, 1e-5) << "nothing left owed";

    pacer.Elapse(0.01);
    pacer.Reset();
    EXPECT_FALSE(pacer.Take(1.0 / 60));
    pacer.Elapse(-1); // a clock that went back owes nothing
    pacer.Elapse(0.005);
    EXPECT_NEAR(pacer.Until(1.0 / 60), 1.0 / 60 - 0.005, 1e-5);
}

TEST(FramePacer, ARecordingsOwnFrameLengthsArePacedByThem) {
    FramePacer pacer;
    pacer.Elapse(0.05);
    EXPECT_TRUE(pacer.Take(0.03));
    EXPECT_FALSE(pacer.Take(0.03)) << "0.02 s left of 0.05";
    EXPECT_TRUE(pacer.Take(0.02));
}
