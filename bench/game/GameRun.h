// What the game benchmarks share: a headless game on a level in a scratch save folder,
// the largest level, restarts as the Retry button does them, the whole headless frame
// as `dravik --autoplay` spends it, restarts timed one by one, and extra opponents
// added to a level for the scaling figures.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/render/Renderer.h"

namespace Dravik::Bench {

constexpr float kFrame = 1.0f / 60.0f;

// A fresh folder under the temporary directory (removed by the caller).
std::filesystem::path TempSaveDir(const std::string& tag);
// A started headless game on `level` (the process ends with a line on a bad start).
std::unique_ptr<App::Game> MakeGame(int level, const std::filesystem::path& saveDir,
                                    std::unique_ptr<Renderer> renderer = nullptr);
// The level with the most physics bodies; `bodies` gets their count.
int LargestLevel(int& bodies);
// The level has ended (the win or the failed screen is up).
bool LevelOver();
// The same level again, as the Retry button does.
void PlayAgain(int level);

// The whole headless frame with the autopilot playing, part by part as the headless
// run spends it: the end-of-level check (Game::Outcome), the autopilot's answer and the
// game's frame. A level that ends is played again; the restart and the frame after it
// are left out (they are the restart's figures).
//
// Where in its level each measured frame fell: the frames are counted from the level's
// start (the call's start counts as one). A level that ends within a few frames (a
// crowd of chasers on the pitch) gives frames that are all of a level's first second.
// The frame that runs a level's first physics step after its start (where the new
// bodies are built, placed into Bullet's broadphase and first written back) is told
// apart: on a crowded pitch it is the dearest of a level's frames.
struct WholeFrame {
    static constexpr int kFirstSecond = 60; // frames of a level's first second
    long long frames = 0;
    double checkUs = 0, pilotUs = 0, gameUs = 0; // means per frame
    double p95Us = 0;                            // the whole frame's 95th percentile
    long long firstSecondFrames = 0;             // measured frames within their level's first second
    long long steadyFrames = 0;                  // the other measured frames
    double steadyUs = 0;                         // their whole frame's mean (NaN when none)
    long long firstStepFrames = 0;               // measured frames holding a level's first step
    double firstStepUs = 0;                      // their whole frame's mean (NaN when none)
    double otherP95Us = 0;                       // the 95th percentile of the other frames
    long long levelsEnded = 0;                   // levels that ended during the call
    double levelFrames = 0;                      // their mean length in frames (NaN when none)
    double WholeUs() const { return checkUs + pilotUs + gameUs; }
    double Ratio() const { return gameUs > 0 ? WholeUs() / gameUs : 0; }
    double FirstSecondShare() const { return frames > 0 ? static_cast<double>(firstSecondFrames) / frames : 0; }
};
WholeFrame MeasureWholeFrames(App::Game& game, int level, int warmupFrames, int frames);

// Restarts one by one: each is Restart() and the frame after it (where the new level's
// components are created), less a plain frame (the mean of the frames between).
struct Restarts {
    int count = 0;
    double meanMs = 0, p95Ms = 0, bestMs = 0, worstMs = 0;
    double callMeanMs = 0; // Restart() alone
    double plainFrameMs = 0;
};
Restarts MeasureRestarts(App::Game& game, int level, int count);

// Adds `count` copies of the level's first opponent to its template (so every restart
// of it builds them too), standing in a grid beyond the side walls (further out than the
// opponent sees the ball, so none of them wakes) or spread over the pitch (clear of the
// players, the pick-ups and the gates). The copies go under the
// original's parent. False with the reason when the level has no opponent or borders.
enum class Placement { BeyondWalls, OnPitch };
bool AddOpponents(int level, int count, Placement where, std::string& error);

} // namespace Dravik::Bench
