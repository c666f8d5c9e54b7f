// dravik: the game. A window where there is a display, or a headless run that prints
// a one-line JSON summary as the last line of standard output. Exit codes: 0 done,
// 1 bad data or a failed run, 2 a bad command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"
#include "platform/core/Log.h"

using namespace Dravik;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    App::ParseResult parsed = App::ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    App::Options options = *parsed.options;
    if (options.help) {
        std::cout << App::HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << "dravik " << DRAVIK_VERSION << "\n";
        return 0;
    }
    options.dataDir = App::FindDataFolder(options.dataDir, argv[0]);

    App::Game game(options);
    std::string error;
    if (!game.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int frames = options.frames >= 0 ? options.frames : 600;
    const float kFrame = 1.0f / 60.0f;
    for (int i = 0; i < frames; ++i) game.RunFrame(kFrame);
    std::cout << game.Summary().ToJson() << std::endl;
    return 0;
}
