// Headless runs driven by something other than a window: the autopilot, a recording,
// and the level checks that prove every level can be won and lost.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/InputRecord.h"

namespace Dravik::App {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

// Plays a started game from the start menu with the autopilot until the level is won or
// failed, or `maxFrames` pass. Every frame's pointer goes into `record` when given.
RunSummary Autoplay(Game& game, int maxFrames, InputRecord* record = nullptr);
// Plays a started game with recorded input, every frame of it.
RunSummary Replay(Game& game, const InputRecord& record);

struct LevelCheck {
    int level = 0;
    std::string file;      // the level template
    bool ok = false;
    std::string problem;   // the first thing wrong, when !ok
    int winFrames = 0;     // frames the autopilot needed to win
    int loseFrames = 0;    // frames the scripted mistake needed to lose
    std::string Line() const;
};

// The level files of the level manager's list, in order of play. Empty with `error`
// set when the game cannot start or lists none.
std::vector<std::string> LevelFiles(const Options& base, std::string& error);

// Checks every level of the level manager's list: its contents, a win by the autopilot
// and a loss by running into a border. `base` gives the data folder; each game gets a
// save folder of its own that is removed afterwards. Empty with `error` set when the
// game cannot start at all.
std::vector<LevelCheck> CheckLevels(const Options& base, std::string& error, int maxWinFrames = 20000);
// The same check of one level, built from `content` instead of its file when given (a
// level being edited).
LevelCheck CheckLevel(const Options& base, int level, const std::shared_ptr<Template>& content = nullptr,
                      int maxWinFrames = 20000);

} // namespace Dravik::App
