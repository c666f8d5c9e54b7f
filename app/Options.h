// The command line of `dravik`. Parsing never exits: it returns the options or one
// line saying what is wrong, and main() prints it and exits 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Dravik::App {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    int frames = -1;              // -1: run until the window closes (headless: default 600)
    std::string dataDir;          // empty: beside the executable, else the source tree's
    std::string saveDir;          // empty: the user's XDG data folder
    std::string screenshot;       // PNG to write after `frames` frames
    std::string screenshots;      // folder for a PNG of every frame: 000001.png, 000002.png, ...
    int windowWidth = 540, windowHeight = 960;
    bool windowGiven = false;     // --window was given (a replay otherwise takes its screen's shape)
    std::string lang;             // overrides the device language
    int level = -1;               // play this level (0-based) instead of the stored one
    std::string levelOrigin = "--level"; // where `level` came from, for the error line
    bool autoplay = false;
    std::string record, replay;
    bool checkLevels = false;
    bool resaveLevels = false;
    int edit = -1;                // open this level (0-based) in the level editor
};

struct ParseResult {
    std::optional<Options> options;
    std::string error; // one line when options is empty
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

} // namespace Dravik::App
