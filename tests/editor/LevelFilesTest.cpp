// The level writer against the shipped levels: each file is already in the form the
// writer makes, so a level opened and saved unchanged gives back the same bytes, both
// read straight from its file and built by the game as the editor opens it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/editor/LevelWriter.h"
#include "platform/core/Application.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/data/SceneWriter.h"
#include "tests/harness/FileText.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;

namespace {
std::vector<std::string> ShippedLevels() {
    std::ifstream sceneFile(std::string(DRAVIK_TEST_DATA_DIR) + "/scenes/game.json");
    const nlohmann::json scene = nlohmann::json::parse(sceneFile);
    std::vector<std::string> levels;
    for (const auto& object : scene["objects"])
        for (const auto& c : object.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "LayerDefault")
                for (const auto& l : c["levels"]) levels.push_back(l["levelTemplate"].get<std::string>());
    return levels;
}
// "" when equal, else the first line where `got` parts from `want`.
std::string FirstDifference(const std::string& want, const std::string& got) {
    if (want == got) return "";
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return "the same lines, different line ends";
        if (la != lb || moreA != moreB)
            return "line " + std::to_string(line) + ": file has \"" + (moreA ? la : "<end>") + "\", writer gave \"" +
                   (moreB ? lb : "<end>") + "\"";
    }
}
} // namespace

TEST(LevelFiles, EveryShippedLevelWritesBackToTheSameBytes) {
    App::RegisterAllComponents();
    Resources::SetRoot(DRAVIK_TEST_DATA_DIR);
    const std::vector<std::string> levels = ShippedLevels();
    ASSERT_EQ(levels.size(), 20u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i]);
        const std::string onDisk = Testing::ReadAll(std::string(DRAVIK_TEST_DATA_DIR) + "/" + levels[i]);

        // As the file holds it: read into a scene where nothing runs.
        Json parsed;
        std::string error;
        ASSERT_TRUE(ParseDataJson(onDisk, levels[i], parsed, error)) << error;
        Scene aside;
        aside.SuspendLifecycle();
        ASSERT_TRUE(SceneFile::LoadLayers(aside, error)) << error;
        LoadResult read = SceneFile::LoadJson(aside, parsed, levels[i], nullptr, false);
        ASSERT_TRUE(read) << read.error;
        SceneWriteResult written = SceneWriter::Write({read.roots.begin(), read.roots.end()});
        ASSERT_TRUE(written) << written.error;
        EXPECT_EQ(FirstDifference(onDisk, SceneWriter::Text(written.file)), "") << "read from the file";

        // As the editor opens it: built by the game, every component created (the ball at
        // the carrier's feet, the pass preview's dots made, markers hidden, walls set up).
        Application::SetEditor(true);
        {
            Testing::GameHarness h({}, static_cast<int>(i));
            ASSERT_TRUE(h.Start()) << h.error();
            SceneObject* root = App::LevelWriter::LevelRoot(h.scene());
            ASSERT_NE(root, nullptr);
            std::string text;
            ASSERT_TRUE(App::LevelWriter::Text(*root, text, error)) << error;
            EXPECT_EQ(FirstDifference(onDisk, text), "") << "built by the game";
        }
        Application::SetEditor(false);

    }
}
