// Saving a level: only inside the data folder, only a level the game can read back, and
// never at the cost of the file already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/Game.h"
#include "app/editor/LevelWriter.h"
#include "platform/data/Resources.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {
// Each test works on its own copy of the shipped data folder, named by process id, with the
// resource root pointed at it so that saves land there. SetUp keeps the first level's bytes in
// `original`; the tests build their edited or broken texts from them and then compare the file on
// disk with what it should hold.
class LevelSave : public ::testing::Test {
protected:
    void SetUp() override {
        App::RegisterAllComponents();
        data = fs::temp_directory_path() / ("dravik_level_save_" + std::to_string(::getpid()));
        // Without overwrite options the copy below fails on files that already exist, so a folder
        // left by an earlier process with the same id has to go first.
        fs::remove_all(data);
        fs::copy(DRAVIK_TEST_DATA_DIR, data, fs::copy_options::recursive);
        Resources::SetRoot(data);
        level = data / "levels" / "level_01.json";
        original = Testing::ReadAll(level);
    }
    void TearDown() override {
        // The root outlives this fixture, so it is pointed back before the copy it names is
        // deleted.
        Resources::SetRoot(DRAVIK_TEST_DATA_DIR);
        fs::remove_all(data);
    }
    // Whatever else was in the folder: no temporary file is left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data / "levels"))
            if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().string());
        return names;
    }
    fs::path data, level;
    std::string original;
};
} // namespace

TEST_F(LevelSave, ABadTargetOrALevelThatWouldNotLoadChangesNothing) {
    fs::create_directories(data / "levels" / "folder.json"); // a folder where the file would go
    std::string broken = original;
    const std::string ref = "\"Level/Player 1/Ball Point\"";
    ASSERT_NE(broken.find(ref), std::string::npos);
    // Only the path inside the string changes, so the text is still valid JSON and has to be
    // refused for the reference, not for its syntax.
    broken.replace(broken.find(ref), ref.size(), "\"Level/Player 1/No Such Point\"");
    struct Case {
        const char* target;
        std::string text;
        // An empty string is found at position 0 of any error, so those cases check only that the
        // target is named.
        const char* why; // a piece of the one-line error
    } cases[] = {
        {"../outside.json", original, "data folder"},
        {"/tmp/dravik_absolute_level.json", original, ""},
        {"levels/level_01.txt", original, ".json"},
        {"", original, ".json"},
        {"levels/folder.json", original, ""},
        {"levels/level_01.json/inner.json", original, ""},
        {"levels/level_01.json", broken, "No Such Point"},
        {"levels/level_01.json", "{\"objects\": [", "levels/level_01.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string error;
        EXPECT_FALSE(App::LevelWriter::SaveText(c.text, c.target, error));
        EXPECT_NE(error.find(*c.target ? c.target : "(no file)"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(Testing::ReadAll(level), original) << "the saved level is untouched";
        EXPECT_TRUE(Leftovers().empty());
    }
    EXPECT_FALSE(fs::exists("/tmp/dravik_absolute_level.json"));
    EXPECT_FALSE(fs::exists(data.parent_path() / "outside.json"));
}

TEST_F(LevelSave, AGoodLevelReplacesTheFileWhole) {
    std::string moved = original;
    const std::string at = "\"name\": \"Player 2\",\n     \"layer\": \"Player\",\n     \"position\": [\n      -2.0,";
    ASSERT_NE(moved.find(at), std::string::npos);
    // `at` ends in the five characters "-2.0,", so size() - 5 is where the number starts;
    // replacing four of them gives "-1.5" and keeps the comma.
    moved.replace(moved.find(at) + at.size() - 5, 4, "-1.5");
    std::string error;
    ASSERT_TRUE(App::LevelWriter::SaveText(moved, "levels/level_01.json", error)) << error;
    EXPECT_EQ(Testing::ReadAll(level), moved);
    EXPECT_TRUE(Leftovers().empty());
    // Starts true so that the check below passes only if Tidy itself clears it.
    bool changed = true;
    ASSERT_TRUE(App::LevelWriter::Tidy("levels/level_01.json", changed, error)) << error;
    EXPECT_FALSE(changed) << "a saved level is already in the writer's form";
}
