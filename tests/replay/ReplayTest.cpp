// Same input, same game: a seeded random finger plays a level while its touches are
// recorded; a second run from a fresh start plays the recording back. Both runs must
// pass through the same states (checked every second of play) and end in the same one.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/harness/GameHarness.h"
#include "tests/harness/ScriptedFinger.h"
#include "tests/harness/StateHash.h"

using namespace Dravik;
using Dravik::Testing::GameHarness;
using Dravik::Testing::ScriptedFinger;
using Dravik::Testing::StateHash;

namespace {

constexpr int kFrames = 300;
constexpr int kCheckEvery = 60;

struct Played {
    std::vector<uint64_t> checkpoints; // the state hash every kCheckEvery frames and at the end
    int passes = 0;
};

// Plays kFrames frames of `level`; records the finger into `tape`, or plays `tape`
// back when it is already full.
Played Play(int level, uint32_t seed, std::vector<PointerFrame>& tape) {
    Played run;
    GameHarness h({}, level);
    EXPECT_TRUE(h.Start()) << h.error();
    const bool replaying = !tape.empty();
    ScriptedFinger finger(seed);
    for (int f = 0; f < kFrames; ++f) {
        PointerFrame p = replaying ? tape[static_cast<size_t>(f)] : finger.Next(h.game());
        if (!replaying) tape.push_back(p);
        h.game().RunFrame(GameHarness::kFrame, p);
        if ((f + 1) % kCheckEvery == 0 || f + 1 == kFrames) run.checkpoints.push_back(StateHash::Of(h.scene()));
    }
    run.passes = h.game().Summary().passes;
    return run;
}

} // namespace

TEST(Replay, RecordedRandomInputReplaysToTheSameStates) {
    constexpr int kSeeds = 100; // each seed recorded once and replayed once
    std::set<uint64_t> endings;
    int seedsThatPassed = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const int level = seed % 3;
        std::vector<PointerFrame> tape;
        Played recorded = Play(level, static_cast<uint32_t>(seed), tape);
        Played replayed = Play(level, static_cast<uint32_t>(seed), tape);
        ASSERT_EQ(recorded.checkpoints.size(), replayed.checkpoints.size());
        for (size_t i = 0; i < recorded.checkpoints.size(); ++i)
            ASSERT_EQ(recorded.checkpoints[i], replayed.checkpoints[i])
                << "seed " << seed << " on level " << level << ": the replay left the recorded run by frame "
                << std::min<int>(static_cast<int>(i + 1) * kCheckEvery, kFrames);
        EXPECT_EQ(recorded.passes, replayed.passes) << "seed " << seed;
        endings.insert(recorded.checkpoints.back());
        if (recorded.passes > 0) ++seedsThatPassed;
    }
    // The runs really played: different seeds end differently, and many made passes
    // (on the first level the tutorial's pause takes half the time before one can).
    EXPECT_GT(endings.size(), kSeeds / 2u);
    EXPECT_GT(seedsThatPassed, kSeeds / 3);
}
