// Every shipped level, checked the way `dravik --check-levels` checks it: sound contents,
// won by the autopilot, lost by running into a border.
#include <gtest/gtest.h>

#include "app/Runs.h"

using namespace Dravik;

TEST(Levels, EveryShippedLevelIsSoundWinnableAndLosable) {
    App::Options options;
    options.headless = true;
    options.dataDir = DRAVIK_TEST_DATA_DIR;
    std::string error;
    const std::vector<App::LevelCheck> checks = App::CheckLevels(options, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(checks.size(), 3u);
    for (const App::LevelCheck& c : checks) {
        EXPECT_TRUE(c.ok) << c.Line();
        if (!c.ok) continue;
        EXPECT_GT(c.winFrames, 60) << c.Line();
        EXPECT_GT(c.loseFrames, 0) << c.Line();
        std::printf("%s\n", c.Line().c_str());
    }
}
