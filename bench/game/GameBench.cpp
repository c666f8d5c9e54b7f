// The whole game, measured. Prints one `name value unit` line per figure, and a
// `<name>_target` line (at most this) beside the figures that have a target:
//   frame_cost_ratio_vs_raw_bullet  a headless frame of the largest level (logic and the
//                                   50 Hz physics, the autopilot playing) against raw
//                                   Bullet doing the same Bullet work beside it, frame by
//                                   frame (BulletMirrors.h); ..._seeded_finger: the same
//                                   with the tests' finger playing; ..._vs_still_bullet:
//                                   against a still copy of the bodies instead
//   frame_cost_headless_us          that frame's mean, over the frames actually run
//   autoplay_frame_cost_ratio       the whole headless frame as `dravik --autoplay` spends
//                                   it (end-of-level check, the autopilot's answer, the
//                                   game's frame) against the game's frame alone
//   allocations_per_frame           heap allocations (malloc, calloc, realloc, operator
//                                   new, from anyone) in a steady headless frame, the
//                                   worst of carrying, aiming (dots shown) and flying,
//                                   either player; ..._windowed: the same through the GL
//                                   renderer in a window (offscreen without a display)
//   draw_calls_per_frame            the largest level drawn by the GL renderer
//   restart_cost_ms                 LayerDefault::Restart() with what the new level's
//                                   components do in the frame after it, less a plain
//                                   frame: the mean and the 95th percentile of 300
//   first_frame_seconds_headless    `dravik --headless --frames 1`, start to exit
//   peak_rss_headless_mb            `dravik --headless --frames 600` on the largest level
// DRAVIK_BENCH_ALLOC_TRACE=N prints the call stacks of the first N allocations made in
// steady headless frames (pipe through c++filt; ..._WINDOWED=N: in the windowed ones).
// DRAVIK_BENCH_PLAY_ONLY=1 measures only the play figures (for a profiler: no child
// processes, no GL); DRAVIK_BENCH_RESTARTS=N only restarts the largest level N times.
#include <btBulletDynamicsCommon.h>

#include <GLES3/gl3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/Game.h"
#include "bench/game/BulletMirrors.h"
#include "bench/game/GameRun.h"
#include "app/autopilot/Autopilot.h"
#include "bench/support/AllocationCounter.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldProbe.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "tests/harness/ScriptedFinger.h"

extern char** environ;

// ---------------------------------------------------------------- allocation count

static int g_traceLeft = 0;

// The call stacks of the allocations made in the frame being measured, kept in fixed
// storage (tracing must not allocate) until the frame is known to count: a frame that
// turns out not steady (a level ending, a pass landing) would only bury the ones that do.
struct TracedAllocation {
    std::size_t size = 0;
    int depth = 0;
    void* frames[24];
};
static TracedAllocation g_traced[64];
static int g_tracedCount = 0, g_tracedDropped = 0;

static void TraceAllocation(std::size_t n) {
    if (g_tracedCount == 64) {
        ++g_tracedDropped;
        return;
    }
    TracedAllocation& t = g_traced[g_tracedCount++];
    t.size = n;
    t.depth = backtrace(t.frames, 24);
}

// Prints the frame's kept stacks if the frame counted, while g_traceLeft lasts; forgets them.
static void EndTracedFrame(bool counted) {
    for (int i = 0; counted && i < g_tracedCount && g_traceLeft > 0; ++i, --g_traceLeft) {
        std::fprintf(stderr, "---- allocation of %zu bytes\n", g_traced[i].size);
        backtrace_symbols_fd(g_traced[i].frames, g_traced[i].depth, 2);
    }
    if (counted && g_tracedDropped > 0) std::fprintf(stderr, "---- %d more in that frame\n", g_tracedDropped);
    g_tracedCount = g_tracedDropped = 0;
}

namespace {

using namespace Dravik;
using namespace Dravik::Source;
using namespace Dravik::Bench;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void Print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }
// A figure's target (at most this), printed as the figure `<name>_target` beside it.
void Target(const char* name, double most, const char* unit) { std::printf("%s_target %.3f %s\n", name, most, unit); }

// ---------------------------------------------------------------- child processes

struct ChildRun {
    double seconds = 0;
    double peakRssMb = 0;
    int status = -1;
};

ChildRun RunGame(std::vector<std::string> args) {
    args.insert(args.begin(), DRAVIK_BENCH_GAME_EXE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = -1;
    auto start = Clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.seconds = Since(start);
    run.peakRssMb = usage.ru_maxrss / 1024.0;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// ---------------------------------------------------------------- measurements

struct PlayFigures {
    double frameSeconds = 0, rawStepSeconds = 0, ratio = 0;
    double ratioInPlay = 0; // the same over frames of play only (raw Bullet for their steps)
    double ratioStill = 0;  // against a still copy of the bodies (kinematic ones not moved)
    double ratioAllPairs = 0; // against raw Bullet keeping every pair it would left alone
    double tickGameUs = 0, tickShadowUs = 0; // Bullet's own step, timed from inside, in each world
    Restarts restarts;             // of the largest level, one by one
    double allocCarrying = -1, allocAiming = -1, allocFlying = -1;
    long long framesCarrying = 0, framesAiming = 0, framesFlying = 0;
    long long gameSteps = 0;
};

enum class Situation { Other, Carrying, Aiming, Flying };

Situation Now(const PointerFrame& finger) {
    if (!LayerDefault::Default->Playing()) return Situation::Other;
    if (MonoPlayerController::pointingBall) return Situation::Aiming;
    if (MonoPlayerController::ballMoving) return Situation::Flying;
    if (finger.held) return Situation::Carrying;
    return Situation::Other;
}

// Who plays while frames are measured: the game's own autopilot, as `dravik --autoplay`
// plays, or the tests' seeded finger (a rougher player: it fails, and so restarts, more
// often). Asked before each timed frame: a player's finger costs the game nothing.
class Player {
public:
    enum class Kind { Autopilot, SeededFinger };
    Player(Kind kind, uint32_t seed) : kind_(kind), finger_(seed) {}
    PointerFrame Next(App::Game& game) {
        return kind_ == Kind::Autopilot ? pilot_.Next(game.GetScene()) : finger_.Next(game);
    }

private:
    Kind kind_;
    App::Autopilot pilot_;
    Testing::ScriptedFinger finger_;
};

PlayFigures MeasurePlay(int level, Player::Kind who) {
    PlayFigures out;
    fs::path dir = TempSaveDir("play");
    auto game = MakeGame(level, dir);
    Player player(who, 11);
    const PhysicsWorldProbe probe(PhysicsWorld::Of(game->GetScene()));
    // They go before the restarts below, while the objects they copied are still there.
    // The shadow meets only the pairs the game's rules need (the game's own filter); the
    // second one every pair Bullet would keep if left alone, for the figure it gave before.
    std::optional<Bench::ShadowMirror> shadowWorld(std::in_place, probe.BulletWorld(), probe.PairFilter());
    std::optional<Bench::ShadowMirror> everyPairWorld(std::in_place, probe.BulletWorld(), probe.EveryPairFilter());
    std::optional<Bench::StillMirror> stillWorld(std::in_place);
    Bench::ShadowMirror& shadow = *shadowWorld;
    Bench::ShadowMirror& everyPair = *everyPairWorld;
    Bench::StillMirror& still = *stillWorld;
    auto frame = [&](const PointerFrame& p) {
        const uint64_t steps = Time().physicsStepCount;
        shadow.BeforeFrame();
        everyPair.BeforeFrame();
        game->RunFrame(kFrame, p);
        shadow.AfterFrame(static_cast<int>(Time().physicsStepCount - steps), Time().fixedDeltaTime);
        everyPair.AfterFrame(static_cast<int>(Time().physicsStepCount - steps), Time().fixedDeltaTime);
    };

    // Warm up: a few levels' worth of play so every pool and cache is at its size.
    for (int f = 0; f < 1200; ++f) {
        if (LevelOver()) PlayAgain(level);
        frame(player.Next(*game));
    }

    // Stretches of 30 frames of play. After each frame the shadow does its Bullet work;
    // after each stretch a still copy of the bodies as they are then is stepped as many
    // times as the game stepped.
    const char* trace = std::getenv("DRAVIK_BENCH_ALLOC_TRACE");
    g_traceLeft = trace ? std::atoi(trace) : 0;
    // Bullet's own step in both worlds, timed from inside (they go before the game does).
    std::optional<Bench::TickClock> gameTicks(std::in_place, probe.BulletWorld());
    std::optional<Bench::TickClock> shadowTicks(std::in_place, shadow.World());
    double gameTotal = 0, rawTotal = 0, everyPairTotal = 0, playTotal = 0, playRaw = 0, stillTotal = 0;
    long long rawSteps = 0, framesRun = 0; // a stretch stops early when the level ends
    long long allocs[4] = {0, 0, 0, 0}, frames[4] = {0, 0, 0, 0};
    Situation previous = Situation::Other;
    constexpr int kStretches = 200, kStretch = 30;
    for (int s = 0; s < kStretches; ++s) {
        if (LevelOver()) PlayAgain(level);
        const uint64_t stepsBefore = Time().physicsStepCount;
        double stretch = 0;
        for (int f = 0; f < kStretch && !LevelOver(); ++f) {
            const PointerFrame p = player.Next(*game);
            const Situation before = Now(p);
            const MonoUI::State screenBefore = MonoUI::Default->CurState();
            const MonoPlayerController* carrierBefore = MonoPlayerController::Current();
            shadow.BeforeFrame();
            everyPair.BeforeFrame();
            const long long a0 = static_cast<long long>(AllocationCount());
            const bool steady = before != Situation::Other && before == previous;
            if (steady && g_traceLeft > 0) OnAllocation(TraceAllocation);
            const bool playingBefore = LayerDefault::Default->Playing();
            const uint64_t stepsThen = Time().physicsStepCount;
            auto t0 = Clock::now();
            game->RunFrame(kFrame, p);
            const double spent = Since(t0);
            const long long a1 = static_cast<long long>(AllocationCount()); // the shadow's own come after
            stretch += spent;
            ++framesRun;
            OnAllocation(nullptr);
            // Frames of play alone: the level was playing before and after (no restart's
            // first frame, no menu), for the weight of the rest in the figure.
            const int stepsNow = static_cast<int>(Time().physicsStepCount - stepsThen);
            const double shadowSpent = shadow.AfterFrame(stepsNow, Time().fixedDeltaTime);
            rawTotal += shadowSpent;
            everyPairTotal += everyPair.AfterFrame(stepsNow, Time().fixedDeltaTime);
            if (playingBefore && LayerDefault::Default->Playing()) {
                playTotal += spent;
                playRaw += shadowSpent;
            }
            // Steady: the same situation in the frame before, this one and the next, and
            // no change of screen or of carrier in it (a level ending, a pass landing).
            const bool counted = steady && Now(p) == before && MonoUI::Default->CurState() == screenBefore &&
                                 MonoPlayerController::Current() == carrierBefore;
            EndTracedFrame(counted);
            if (counted) {
                allocs[static_cast<int>(before)] += a1 - a0;
                ++frames[static_cast<int>(before)];
            }
            previous = before;
        }
        const int steps = static_cast<int>(Time().physicsStepCount - stepsBefore);
        gameTotal += stretch;
        out.gameSteps += steps;
        rawSteps += steps;
        still.Build(probe.BulletWorld(), probe.PairFilter());
        still.Step(Time().fixedDeltaTime); // the copy's first step builds its pairs: not counted
        auto t0 = Clock::now();
        for (int i = 0; i < steps; ++i) still.Step(Time().fixedDeltaTime);
        stillTotal += Since(t0);
    }
    out.ratio = gameTotal / rawTotal;
    out.ratioAllPairs = gameTotal / everyPairTotal;
    out.ratioInPlay = playTotal / playRaw;
    out.ratioStill = gameTotal / stillTotal;
    out.tickGameUs = gameTicks->MicrosecondsPerTick();
    out.tickShadowUs = shadowTicks->MicrosecondsPerTick();
    gameTicks.reset();
    shadowTicks.reset();
    shadowWorld.reset();
    everyPairWorld.reset();
    stillWorld.reset();
    long long playedFrames = 0;
    for (long long f : frames) playedFrames += f;
    out.frameSeconds = gameTotal / std::max<long long>(framesRun, 1);
    out.rawStepSeconds = rawTotal / std::max<long long>(rawSteps, 1);
    auto per = [&](Situation s) {
        const int i = static_cast<int>(s);
        return frames[i] ? static_cast<double>(allocs[i]) / frames[i] : -1.0;
    };
    out.allocCarrying = per(Situation::Carrying);
    out.allocAiming = per(Situation::Aiming);
    out.allocFlying = per(Situation::Flying);
    out.framesCarrying = frames[1];
    out.framesAiming = frames[2];
    out.framesFlying = frames[3];

    // Restarts: what a player waits for, so the mean and the slow ones, not the best.
    out.restarts = MeasureRestarts(*game, level, 300);
    game.reset();
    fs::remove_all(dir);
    return out;
}

// The largest level through the GL renderer in a window (offscreen where there is no
// display), as a played window runs it: events, the drawable's size, the frame with its
// drawing, the swap. Counted: draw calls per frame (the most and the mean) and heap
// allocations in steady frames (as for the headless figure; the autopilot's answer is
// asked before and not counted), the GL driver's own apart. False when no GL context can be had.
struct GlFigures {
    int mostCalls = 0;
    double meanCalls = 0;
    double allocations = -1;       // per steady frame, the game's and the engine's
    double driverAllocations = -1; // per steady frame, the GL driver's own
    long long steadyFrames = 0;
};

bool MeasureGlFrames(int level, GlFigures& out) {
    if (!Window::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window window;
    WindowDesc desc;
    desc.vsync = false;
    desc.width = 540;
    desc.height = 960;
    std::string error;
    if (!window.Open(desc, error)) {
        std::fprintf(stderr, "bench_game: no GL window: %s\n", error.c_str());
        return false;
    }
    std::unique_ptr<Renderer> created = Renderer::CreateGL(error);
    if (!created) {
        std::fprintf(stderr, "bench_game: %s\n", error.c_str());
        return false;
    }
    Renderer* gl = created.get();
    CountGlDriverApart();
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    gl->SetViewport(w, h);
    fs::path dir = TempSaveDir("draw");
    auto game = MakeGame(level, dir, std::move(created));
    Input::SetScreenSize(w, h);
    Player player(Player::Kind::Autopilot, 5);
    const char* trace = std::getenv("DRAVIK_BENCH_ALLOC_TRACE_WINDOWED");
    long long sum = 0, allocs = 0, driverAllocs = 0;
    Situation previous = Situation::Other;
    constexpr int kWarmup = 600, kFrames = 1800;
    for (int f = 0; f < kWarmup + kFrames; ++f) {
        if (f == kWarmup) g_traceLeft = trace ? std::atoi(trace) : 0;
        if (LevelOver()) PlayAgain(level);
        const PointerFrame p = player.Next(*game);
        const Situation before = Now(p);
        const MonoUI::State screenBefore = MonoUI::Default->CurState();
        const MonoPlayerController* carrierBefore = MonoPlayerController::Current();
        const bool steady = f >= kWarmup && before != Situation::Other && before == previous;
        if (steady && g_traceLeft > 0) OnAllocation(TraceAllocation);
        const long long a0 = static_cast<long long>(AllocationCount());
        const long long d0 = static_cast<long long>(GlDriverAllocationCount());
        window.PollEvents();
        window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
        gl->SetViewport(w, h);
        game->RunFrame(kFrame, p);
        window.SwapBuffers();
        const long long a1 = static_cast<long long>(AllocationCount());
        const long long d1 = static_cast<long long>(GlDriverAllocationCount());
        OnAllocation(nullptr);
        previous = before;
        const bool counted = steady && Now(p) == before && MonoUI::Default->CurState() == screenBefore &&
                             MonoPlayerController::Current() == carrierBefore;
        EndTracedFrame(counted);
        if (f < kWarmup) continue;
        const int calls = game->GetRenderer().LastStats().drawCalls;
        out.mostCalls = std::max(out.mostCalls, calls);
        sum += calls;
        if (counted) {
            allocs += a1 - a0;
            driverAllocs += d1 - d0;
            ++out.steadyFrames;
        }
    }
    g_traceLeft = 0;
    out.meanCalls = static_cast<double>(sum) / kFrames;
    if (out.steadyFrames > 0) {
        out.allocations = static_cast<double>(allocs) / out.steadyFrames;
        out.driverAllocations = static_cast<double>(driverAllocs) / out.steadyFrames;
    }
    game.reset();
    fs::remove_all(dir);
    return true;
}

} // namespace

int main() {
    int bodies = 0;
    const int level = LargestLevel(bodies);
    std::printf("largest_level %d index\n", level);
    std::printf("largest_level_bodies %d count\n", bodies);
    if (const char* n = std::getenv("DRAVIK_BENCH_RESTARTS")) {
        // Only restarts, for a profiler: N of them, a frame of play between.
        fs::path dir = TempSaveDir("restarts");
        auto game = MakeGame(level, dir);
        auto t0 = Clock::now();
        const int count = std::atoi(n);
        for (int i = 0; i < count; ++i) {
            game->RunFrame(kFrame, {});
            PlayAgain(level);
        }
        Print("restart_and_frame_ms", Since(t0) * 1e3 / std::max(count, 1), "ms");
        game.reset();
        fs::remove_all(dir);
        return 0;
    }
    auto printPlay = [](const PlayFigures& play, const PlayFigures& finger) {
        Print("frame_cost_ratio_vs_raw_bullet", play.ratio, "ratio");
        Target("frame_cost_ratio_vs_raw_bullet", 1.5, "ratio");
        Print("frame_cost_ratio_vs_raw_bullet_in_play", play.ratioInPlay, "ratio");
        Print("frame_cost_ratio_vs_raw_bullet_all_pairs", play.ratioAllPairs, "ratio");
        Print("frame_cost_ratio_vs_raw_bullet_seeded_finger", finger.ratio, "ratio");
        Print("frame_cost_ratio_vs_still_bullet", play.ratioStill, "ratio");
        Print("frame_cost_ratio_vs_still_bullet_seeded_finger", finger.ratioStill, "ratio");
        Print("frame_cost_headless_us", play.frameSeconds * 1e6, "us");
        Print("raw_bullet_step_us", play.rawStepSeconds * 1e6, "us");
        Print("bullet_tick_in_game_us", play.tickGameUs, "us");
        Print("bullet_tick_in_shadow_us", play.tickShadowUs, "us");
    };
    auto printWhole = [](const WholeFrame& whole) {
        Print("autoplay_frame_cost_ratio", whole.Ratio(), "ratio");
        Target("autoplay_frame_cost_ratio", 1.3, "ratio");
        Print("autoplay_frame_us", whole.WholeUs(), "us");
        Print("autoplay_frame_pilot_us", whole.pilotUs, "us");
        Print("autoplay_frame_game_us", whole.gameUs, "us");
        Print("autoplay_frame_check_us", whole.checkUs, "us");
    };
    // The whole headless frame as `dravik --autoplay` spends it, in a game of its own.
    auto measureWhole = [&] {
        fs::path dir = TempSaveDir("whole");
        auto game = MakeGame(level, dir);
        const WholeFrame whole = MeasureWholeFrames(*game, level, 1200, 6000);
        game.reset();
        fs::remove_all(dir);
        return whole;
    };
    if (std::getenv("DRAVIK_BENCH_PLAY_ONLY")) {
        const PlayFigures play = MeasurePlay(level, Player::Kind::Autopilot);
        printPlay(play, MeasurePlay(level, Player::Kind::SeededFinger));
        printWhole(measureWhole());
        return 0;
    }

    // Start-up and memory of the real program.
    fs::path dir = TempSaveDir("exe");
    const std::string save = "--save-dir=" + dir.string();
    double first = 1e9;
    for (int i = 0; i < 5; ++i) {
        ChildRun r = RunGame({"--headless", "--frames", "1", "--save-dir", dir.string(), "--level", std::to_string(level)});
        if (r.status != 0) {
            std::fprintf(stderr, "bench_game: dravik --headless --frames 1 failed (status %d)\n", r.status);
            return 1;
        }
        first = std::min(first, r.seconds);
    }
    ChildRun longRun = RunGame({"--headless", "--frames", "600", "--save-dir", dir.string(), "--level", std::to_string(level)});
    fs::remove_all(dir);

    const PlayFigures play = MeasurePlay(level, Player::Kind::Autopilot);
    const PlayFigures finger = MeasurePlay(level, Player::Kind::SeededFinger);
    const WholeFrame whole = measureWhole();
    GlFigures gl;
    const bool haveGl = MeasureGlFrames(level, gl);

    // Steady frames of both players count: the worse of the two in each situation.
    const double carrying = std::max(play.allocCarrying, finger.allocCarrying);
    const double aiming = std::max(play.allocAiming, finger.allocAiming);
    const double flying = std::max(play.allocFlying, finger.allocFlying);
    printPlay(play, finger);
    printWhole(whole);
    Print("allocations_per_frame", std::max({carrying, aiming, flying}), "allocations");
    Target("allocations_per_frame", 0, "allocations");
    Print("allocations_per_frame_carrying", carrying, "allocations");
    Print("allocations_per_frame_aiming", aiming, "allocations");
    Print("allocations_per_frame_flying", flying, "allocations");
    std::printf("steady_frames_measured %lld/%lld/%lld carrying/aiming/flying\n",
                play.framesCarrying + finger.framesCarrying, play.framesAiming + finger.framesAiming,
                play.framesFlying + finger.framesFlying);
    if (haveGl) {
        Print("allocations_per_frame_windowed", gl.allocations, "allocations");
        Target("allocations_per_frame_windowed", 0, "allocations");
        // Mesa's software driver here: not the game's, and not what a phone's driver does.
        Print("allocations_per_frame_windowed_gl_driver", gl.driverAllocations, "allocations");
        std::printf("steady_frames_measured_windowed %lld frames\n", gl.steadyFrames);
        Print("draw_calls_per_frame", gl.mostCalls, "calls");
        Target("draw_calls_per_frame", 40, "calls");
        Print("draw_calls_per_frame_mean", gl.meanCalls, "calls");
    }
    const Restarts& r = play.restarts;
    Print("restart_cost_ms", r.meanMs, "ms");
    Target("restart_cost_ms", 16, "ms");
    Print("restart_cost_ms_p95", r.p95Ms, "ms");
    Target("restart_cost_ms_p95", 16, "ms");
    Print("restart_cost_ms_best", r.bestMs, "ms");
    Print("restart_cost_ms_worst", r.worstMs, "ms");
    Print("restart_call_ms", r.callMeanMs, "ms");
    // How many whole headless frames of play one restart is worth (mean over mean).
    Print("restart_cost_in_headless_frames", r.meanMs * 1e3 / whole.WholeUs(), "frames");
    Print("first_frame_seconds_headless", first, "s");
    Target("first_frame_seconds_headless", 0.3, "s");
    Print("peak_rss_headless_mb", longRun.peakRssMb, "MB");
    Target("peak_rss_headless_mb", 40, "MB");
    return 0;
}
