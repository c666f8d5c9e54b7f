// The editor's play and check of the level being edited, each in a dravik of its own.
// The editor's game stays as it is (the game's managers are one of a kind, so no second
// game can run beside it): the run gets a copy of the data folder with the edited level
// in place of its file and a save folder of its own, both removed when it ends. Closing
// the played window is coming back to the editor, with the level as it was.
#pragma once

#include <string>

#include "app/Options.h"
#include "app/editor/LevelRuns.h"

namespace Dravik::App {

// The running executable (for a run of the same game).
std::string OwnExecutable();

// Opens the level in a window of its own, from its start menu, and waits until the
// player closes it. `base` gives the data folder, the language and the window size.
// False with one line when the run could not start or ended badly; `message` is the
// line to show either way.
bool PlayInOwnWindow(const Options& base, const EditedLevel& level, std::string& message,
                     const std::string& executable = OwnExecutable());

// `dravik --check-levels --level N` on the edited level; `message` is its result line
// ("level 3 levels/level_04.json: ok (won in 900 frames, lost in 65 frames)" or
// "...: FAILED: the reason"). True when the level passed.
bool CheckInOwnProcess(const Options& base, const EditedLevel& level, std::string& message,
                       const std::string& executable = OwnExecutable());

} // namespace Dravik::App
