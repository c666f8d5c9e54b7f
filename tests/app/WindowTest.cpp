// The autopilot wins the first level in the real game window on a private X server,
// the same executable a player starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tests/render/Display.h"

using namespace Dravik;

TEST(Window, TheAutopilotWinsTheFirstLevelInARealWindow) {
    {
        // The inner block ends before the game starts, so the small probe window is gone by the
        // time the child process opens its own.
        std::string why;
        auto gl = Testing::OpenWindow(64, 64, why, /*requireX=*/true);
        if (!gl) GTEST_SKIP() << "needs a real X window with GL: " << why;
    }
    // The process id keeps runs at the same time apart, and clearing the directory first drops
    // saves left by an earlier process that had the same id.
    const auto dir = std::filesystem::temp_directory_path() / ("dravik_window_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string err = (dir / "stderr.txt").string();
    // popen hands back only the child's standard output, so its errors go to a file that can be
    // quoted in the failure messages below.
    const std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + DRAVIK_EXECUTABLE +
                            "' --level 0 --autoplay --frames 6000 --window 270x480 --save-dir '" + dir.string() +
                            "' 2>'" + err + "'";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    // Each read overwrites last, so what remains is the final line of output, where the result is
    // expected.
    std::string last, line;
    char buf[4096];
    while (fgets(buf, sizeof buf, out)) last = buf;
    // pclose waits for the child to end, so the error file is complete before it is read; 0 means
    // a normal exit with code 0.
    const int rc = pclose(out);
    std::ifstream errFile(err);
    std::stringstream errText;
    errText << errFile.rdbuf();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(rc, 0) << errText.str();
    EXPECT_EQ(errText.str().find("headless"), std::string::npos) << "the run fell back to headless: " << errText.str();
    EXPECT_NE(last.find("\"result\":\"won\""), std::string::npos) << last;
    EXPECT_NE(last.find("\"level\":0"), std::string::npos) << last;
}
