// Many levels in one run: the seeded finger plays, each win or failure (or a level that
// runs too long) restarts through the level manager, and the levels are taken in turn.
// The sanitizers watch every frame; the live heap must stay flat from the first round of
// levels to the last. DRAVIK_SOAK_LEVELS sets the number of levels (tools/soak plays
// 2,000; the test suite 50).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "tests/harness/GameHarness.h"
#include "tests/harness/ScriptedFinger.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVIK_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRAVIK_SOAK_ASAN 1
#endif
#ifdef DRAVIK_SOAK_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer runtime's count
#endif

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;
using Dravik::Testing::ScriptedFinger;

namespace {

// Bytes the program has allocated and not freed.
size_t LiveHeapBytes() {
#ifdef DRAVIK_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

int LevelsToPlay() {
    const char* v = std::getenv("DRAVIK_SOAK_LEVELS");
    int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 50;
}

} // namespace

TEST(Soak, LevelAfterLevelWithoutAReportOrGrowth) {
    const int levels = LevelsToPlay();
    constexpr int kMaxFramesPerLevel = 1800; // 30 s of play; then the level is given up
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    LayerDefault& manager = *LayerDefault::Default;
    const int count = static_cast<int>(manager.levels.size());
    ScriptedFinger finger(7);
    int won = 0, failed = 0, givenUp = 0;
    long long frames = 0;
    size_t baseline = 0, peak = 0;
    // Every level kept once (the scene keeps each level's objects aside after its first
    // build) before the baseline is taken.
    const int warmup = std::min(std::max(levels / 4, count), 2 * count);
    for (int played = 0; played < levels; ++played) {
        int f = 0;
        for (; f < kMaxFramesPerLevel; ++f) {
            const MonoUI::State s = MonoUI::Default->CurState();
            if (s == MonoUI::State::Win || s == MonoUI::State::Failed) break;
            h.game().RunFrame(GameHarness::kFrame, finger.Next(h.game()));
        }
        frames += f;
        const MonoUI::State s = MonoUI::Default->CurState();
        if (s == MonoUI::State::Win) ++won;
        else if (s == MonoUI::State::Failed) ++failed;
        else ++givenUp;
        // Let the end of the level play out a little (effects, the camera), then go on
        // to the next level in turn, the way the Continue and Retry buttons do.
        for (int i = 0; i < 30; ++i) h.game().RunFrame(GameHarness::kFrame, PointerFrame{});
        manager.playerWon = false;
        manager.curLevelIndex = (played + 1) % count;
        manager.Restart();
        ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);
        ASSERT_TRUE(LayerDefault::Default == &manager);
        if (played + 1 == warmup) baseline = LiveHeapBytes();
        if (played + 1 > warmup) peak = std::max(peak, LiveHeapBytes());
    }
    std::printf("soak: %d levels (%d won, %d failed, %d given up), %lld frames; live heap %.2f MB after %d levels, "
                "at most %.2f MB after\n",
                levels, won, failed, givenUp, frames, baseline / 1e6, warmup, peak / 1e6);
    EXPECT_GT(won + failed, levels / 2) << "most levels should end by a win or a failure";
    // Flat: no more than 2 MB above the level reached once every level has been played.
    if (levels > warmup) {
        EXPECT_LT(peak, baseline + 2'000'000) << "the live heap grows level after level";
    }
}
