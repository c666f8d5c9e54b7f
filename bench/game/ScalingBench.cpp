// How the game's cost grows with the number of opponents: the largest level with 10, 100
// and 1,000 extra opponents, standing in rows beyond the side walls out of sight of any
// ball inside them (built, simulated and drawn, never woken) or spread over the pitch
// (they chase the ball, fall, end levels). For each, with the level as it is beside them:
//   scaling_frame_us_<where>_<n>     the whole headless frame as `dravik --autoplay`
//                                    spends it (check, autopilot, game frame), mean
//   scaling_frame_us_p95_<where>_<n> its 95th percentile
//   scaling_level_frames_<where>_<n> how many frames a level lasted under the autopilot
//   scaling_first_second_share_<where>_<n>  the share of the measured frames that were
//                                    of their level's first second: with 1,000 on the
//                                    pitch the chasers end a level within a few frames,
//                                    so all its frames are a level's first ones
//   scaling_frame_us_steady_<where>_<n>  the mean of the other frames (nan when none)
//   scaling_frame_us_first_step_<where>_<n>  the mean of the frames holding a level's
//                                    first physics step (its bodies built and first
//                                    placed); with 1,000 on the pitch one frame in
//                                    eight, the dearest, and what sets the p95
//   scaling_frame_us_p95_after_first_step_<where>_<n>  the 95th percentile of the others
//   scaling_restart_ms_<where>_<n>   a restart and the frame after it, less a plain
//                                    frame: mean, and ..._p95 over the restarts
//   scaling_<figure>_per_opponent_<where>_<n>  (cost with n less cost without) / n
//   scaling_<figure>_growth_<where>  the per-opponent cost at 1,000 over that at 100:
//                                    about 1 when the cost grows linearly
// Targets: with 1,000 on the pitch the frame (mean and p95) stays under 1 ms and a
// restart under 16 ms (no dropped frame at 60 Hz); growth at most 1.5.
// DRAVIK_BENCH_SCALING=pitch:1000 (or beyond_walls:N) measures only that case, and
// ...:restarts:R only R restarts of it, ...:frames only its frames (for a profiler).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/game/GameRun.h"

namespace {
using namespace Dravik;
using namespace Dravik::Bench;

void Print(const std::string& name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name.c_str(), value, unit);
}

struct Figures {
    WholeFrame frames;
    double frameUs = 0, restartMs = 0, restartP95Ms = 0;
};

// What the frames were: their spread and where in their levels they fell.
void PrintFrames(const std::string& tail, const WholeFrame& w) {
    Print("scaling_frame_us_p95" + tail, w.p95Us, "us");
    Print("scaling_level_frames" + tail, w.levelFrames, "frames");
    Print("scaling_first_second_share" + tail, w.FirstSecondShare(), "ratio");
    Print("scaling_frame_us_steady" + tail, w.steadyUs, "us");
    Print("scaling_frame_us_first_step" + tail, w.firstStepUs, "us");
    Print("scaling_frame_us_p95_after_first_step" + tail, w.otherP95Us, "us");
}

// `restartsOnly` >= 0: only that many restarts, no frames.
Figures Measure(int level, int extra, Placement where, int restartsOnly = -1, bool framesOnly = false) {
    const auto dir = TempSaveDir("scaling");
    auto game = MakeGame(level, dir);
    if (extra > 0) {
        std::string error;
        if (!AddOpponents(level, extra, where, error)) {
            std::fprintf(stderr, "bench_game_scaling: %s\n", error.c_str());
            std::exit(1);
        }
        PlayAgain(level);
    }
    Figures out;
    if (restartsOnly < 0) {
        out.frames = MeasureWholeFrames(*game, level, 300, 1800);
        out.frameUs = out.frames.WholeUs();
    }
    const Restarts r = MeasureRestarts(*game, level, framesOnly ? 0 : restartsOnly >= 0 ? restartsOnly : extra >= 1000 ? 60 : 120);
    out.restartMs = r.meanMs;
    out.restartP95Ms = r.p95Ms;
    game.reset();
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    int bodies = 0;
    const int level = LargestLevel(bodies);
    std::printf("scaling_level %d index\n", level);
    if (const char* only = std::getenv("DRAVIK_BENCH_SCALING")) {
        const std::string what = only;
        const Placement where = what.rfind("pitch", 0) == 0 ? Placement::OnPitch : Placement::BeyondWalls;
        const size_t colon = what.find(':');
        const int n = std::atoi(what.substr(colon + 1).c_str());
        const size_t restarts = what.find(":restarts:");
        const bool framesOnly = what.find(":frames") != std::string::npos;
        const Figures f = Measure(level, n, where, restarts == std::string::npos ? -1 : std::atoi(what.c_str() + restarts + 10),
                                  framesOnly);
        Print("scaling_frame_us", f.frameUs, "us");
        if (restarts == std::string::npos) PrintFrames("", f.frames);
        Print("scaling_restart_ms", f.restartMs, "ms");
        Print("scaling_restart_ms_p95", f.restartP95Ms, "ms");
        return 0;
    }
    const Figures base = Measure(level, 0, Placement::OnPitch);
    Print("scaling_frame_us_0", base.frameUs, "us");
    PrintFrames("_0", base.frames);
    Print("scaling_restart_ms_0", base.restartMs, "ms");
    for (Placement where : {Placement::BeyondWalls, Placement::OnPitch}) {
        const std::string at = where == Placement::OnPitch ? "pitch" : "beyond_walls";
        double frameEach100 = 0, restartEach100 = 0;
        for (int n : {10, 100, 1000}) {
            const Figures f = Measure(level, n, where);
            const std::string tail = at + "_" + std::to_string(n);
            Print("scaling_frame_us_" + tail, f.frameUs, "us");
            PrintFrames("_" + tail, f.frames);
            Print("scaling_restart_ms_" + tail, f.restartMs, "ms");
            Print("scaling_restart_ms_p95_" + tail, f.restartP95Ms, "ms");
            const double frameEach = (f.frameUs - base.frameUs) / n, restartEach = (f.restartMs - base.restartMs) / n;
            Print("scaling_frame_us_per_opponent_" + tail, frameEach, "us");
            Print("scaling_restart_ms_per_opponent_" + tail, restartEach, "ms");
            if (n == 100) frameEach100 = frameEach, restartEach100 = restartEach;
            if (n == 1000) {
                Print("scaling_frame_growth_" + at, frameEach / frameEach100, "ratio");
                Print("scaling_frame_growth_" + at + "_target", 1.5, "ratio");
                Print("scaling_restart_growth_" + at, restartEach / restartEach100, "ratio");
                Print("scaling_restart_growth_" + at + "_target", 1.5, "ratio");
                if (where == Placement::OnPitch) {
                    Print("scaling_frame_us_" + tail + "_target", 1000, "us");
                    Print("scaling_frame_us_p95_" + tail + "_target", 1000, "us");
                    Print("scaling_restart_ms_" + tail + "_target", 16, "ms");
                    Print("scaling_restart_ms_p95_" + tail + "_target", 16, "ms");
                }
            }
        }
    }
    return 0;
}
