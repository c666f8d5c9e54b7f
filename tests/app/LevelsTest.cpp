// Every shipped level, checked the way `dravik --check-levels` checks it: sound contents,
// won by the autopilot, lost by running into a border.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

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

// The level objects a designer has are all in play somewhere: each game component that
// lives in level templates is used by at least one shipped level, and there are 20.
TEST(Levels, EveryLevelComponentIsUsedByAShippedLevel) {
    using nlohmann::json;
    const std::string data = DRAVIK_TEST_DATA_DIR;
    std::ifstream sceneFile(data + "/scenes/game.json");
    const json scene = json::parse(sceneFile);
    std::vector<std::string> levels;
    for (const json& object : scene["objects"])
        for (const json& c : object.value("components", json::array()))
            if (c.value("type", "") == "LayerDefault")
                for (const json& l : c["levels"]) levels.push_back(l["levelTemplate"].get<std::string>());
    EXPECT_EQ(levels.size(), 20u);
    std::map<std::string, std::set<std::string>> usedBy; // component type -> levels
    std::function<void(const json&, const std::string&)> walk = [&](const json& o, const std::string& level) {
        for (const json& c : o.value("components", json::array())) usedBy[c.value("type", "")].insert(level);
        for (const json& child : o.value("children", json::array())) walk(child, level);
    };
    for (const std::string& level : levels) {
        std::ifstream f(data + "/" + level);
        ASSERT_TRUE(f) << level;
        const json file = json::parse(f);
        for (const json& o : file["objects"]) walk(o, level);
    }
    for (const char* type : {"MonoPlayerController", "MonoTrajectoryMarker", "MonoEnemyController", "MonoWall",
                             "MonoItemBallCharge", "MonoGatesController", "MonoPathFollower", "TransformConstraint",
                             "MonoAttachToBall", "MonoTutorial"})
        EXPECT_FALSE(usedBy[type].empty()) << type << " is used by no shipped level";
    EXPECT_GE(usedBy["TransformConstraint"].size(), 3u) << "goalkeepers stand in a few later levels";
}
