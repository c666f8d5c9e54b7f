// The game executable started as a user starts it from a shell, for the tests of the
// command line and of the windows: its own arguments and a few environment settings,
// standard output dropped, standard error kept line by line, and a time limit after
// which the child is killed and the test fails saying so (a hung game fails, not hangs).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Dravik::Testing {

struct GameProcessRun {
    std::vector<std::string> args;                              // after the executable's name
    std::vector<std::pair<std::string, std::string>> env;       // set for the child only
    std::vector<std::string> keepLinesStartingWith;             // of standard error; empty: every line
    double seconds = 120;                                       // the time limit
};

struct GameProcessExit {
    int code = -1;                       // the exit status; 128 + the signal when killed
    bool timedOut = false;               // killed at the time limit
    std::vector<std::string> errorLines; // the kept lines of standard error, in order
};

// Runs `executable` as `run` says; standard error goes through a file in `scratch`.
// SDL_AUDIODRIVER=dummy is always set (no test plays sound on the machine's device).
GameProcessExit RunGameProcess(const std::string& executable, const GameProcessRun& run, const std::filesystem::path& scratch);

} // namespace Dravik::Testing
