// The editor's keys that reach beyond the level in memory: Ctrl+S writes the level file
// (a diff shows only the edit, and the game loads the edit back), P plays the level and
// Escape comes back to it as it was, C checks it and shows the result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/harness/EditorHarness.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
using Dravik::Testing::EditorHarness;
namespace fs = std::filesystem;

namespace {
constexpr int kOneChaser = 2; // level_03: one opponent at (1, 20)

// A copy of the game's data folder that a test may write into.
class DataCopy {
public:
    DataCopy() {
        path_ = fs::temp_directory_path() / ("dravik_editor_data_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(counter_++));
        fs::remove_all(path_);
        fs::copy(DRAVIK_TEST_DATA_DIR, path_, fs::copy_options::recursive);
    }
    ~DataCopy() { fs::remove_all(path_); }
    std::string Path() const { return path_.string(); }
    fs::path File(const std::string& resource) const { return path_ / resource; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
} // namespace

TEST(EditorRuns, SavingWritesOnlyTheEditAndTheGameReadsItBack) {
    DataCopy data;
    const fs::path file = data.File("levels/level_03.json");
    const std::string original = Testing::ReadAll(file);
    {
        EditorHarness h(kOneChaser, 1080, 1920, data.Path());
        ASSERT_TRUE(h.Open()) << h.error();
        h.DragBy({1, 0.9f, 20}, {2, 0, 4});
        ASSERT_TRUE(h.editor().Commands().Modified());
        h.Type('s', true);
        EXPECT_FALSE(h.editor().Commands().Modified()) << h.editor().Status();
        EXPECT_EQ(h.editor().Status(), "Saved levels/level_03.json");
        EXPECT_EQ(Testing::ReadAll(file), h.LevelText());
        h.Type('z', true); // an undo after saving is an unsaved change again
        EXPECT_TRUE(h.editor().Commands().Modified());
    }
    // The saved file differs from the shipped one in the opponent's position only.
    const auto before = Lines(original), after = Lines(Testing::ReadAll(file));
    ASSERT_EQ(before.size(), after.size()) << Testing::ReadAll(file);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_GE(differing, 1);
    EXPECT_LE(differing, 3);
    // What the game will read: the opponent's new place.
    const nlohmann::json saved = nlohmann::json::parse(Testing::ReadAll(file));
    const nlohmann::json* enemy = nullptr;
    for (const auto& o : saved["objects"][0]["children"])
        if (o["name"] == "Enemy 1") enemy = &o;
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ((*enemy)["position"], nlohmann::json::parse("[3.0, 0.0, 24.0]")) << enemy->dump();
}

TEST(EditorRuns, AFileThatCannotBeWrittenKeepsTheEditAndSaysWhy) {
    DataCopy data;
    const fs::path file = data.File("levels/level_03.json");
    const std::string original = Testing::ReadAll(file);
    EditorHarness h(kOneChaser, 1080, 1920, data.Path());
    ASSERT_TRUE(h.Open()) << h.error();
    h.DragBy({1, 0.9f, 20}, {2, 0, 4});
    // A folder where the level file should be replaced: the rename cannot go over it.
    fs::remove(file);
    fs::create_directory(file);
    h.Type('s', true);
    EXPECT_TRUE(h.editor().Commands().Modified());
    EXPECT_EQ(h.editor().Status().rfind("Not saved: ", 0), 0u) << h.editor().Status();
    EXPECT_NE(h.editor().Status().find("level_03.json"), std::string::npos) << h.editor().Status();
    fs::remove(file);
    std::ofstream(file) << original;
    h.Type('s', true);
    EXPECT_FALSE(h.editor().Commands().Modified()) << h.editor().Status();
}

TEST(EditorRuns, PlayAndBackLeavesTheLevelTheViewAndTheSelectionAsTheyWere) {
    EditorHarness h(kOneChaser);
    ASSERT_TRUE(h.Open()) << h.error();
    h.DragBy({1, 0.9f, 20}, {2, 0, 4});
    h.PanDrag({500, 900}, {540, 1000});
    const std::string edited = h.LevelText();
    const Vec3 target = h.editor().View().Target();
    h.Type('p');
    ASSERT_TRUE(h.session().Playing()) << h.editor().Status();
    // The played game starts at the level's menu; a press there starts the run.
    for (int i = 0; i < 20; ++i) h.session().PlayFrame(1.0f / 60, PointerFrame{i > 5, {540, 600}});
    std::string error;
    ASSERT_TRUE(h.session().EndPlay(error)) << error;
    EXPECT_FALSE(h.session().Playing());
    EXPECT_EQ(h.LevelText(), edited);
    EXPECT_EQ(h.editor().Selected(), &h.Item("Enemy 1"));
    EXPECT_NEAR(h.editor().View().Target().x, target.x, 1e-5f);
    EXPECT_NEAR(h.editor().View().Target().z, target.z, 1e-5f);
    EXPECT_TRUE(h.editor().Commands().Modified());
    const Vec3 p = h.Item("Enemy 1").GetTransform().LocalPosition();
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.z, 24, 1e-5f);
}

TEST(EditorRuns, CheckShowsAPassOrWhatIsWrong) {
    EditorHarness h(0);
    ASSERT_TRUE(h.Open()) << h.error();
    h.Type('c');
    ASSERT_FALSE(h.session().Broken()) << h.session().BrokenError();
    EXPECT_EQ(h.editor().Status().rfind("Check passed: won in ", 0), 0u) << h.editor().Status();
    EXPECT_FALSE(h.editor().Commands().Modified());
    // Without its gates the level cannot be won.
    SceneObject& gates = h.Item("Gates");
    h.editor().Select(&gates);
    h.Type(Key::Delete);
    h.Type('c');
    ASSERT_FALSE(h.session().Broken()) << h.session().BrokenError();
    EXPECT_EQ(h.editor().Status().rfind("Check failed: ", 0), 0u) << h.editor().Status();
    EXPECT_EQ(h.editor().Level()->FindChild("Gates"), nullptr);
    EXPECT_TRUE(h.editor().Commands().Modified());
}
