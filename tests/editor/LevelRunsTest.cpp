// Playing and checking a level from the editor before it is saved: the runs see the
// edits, and the editor gets its level back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "app/editor/LevelRuns.h"
#include "app/editor/LevelWriter.h"
#include "app/editor/OwnProcessRuns.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/data/SceneFile.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {
class LevelRuns : public ::testing::Test {
protected:
    void SetUp() override {
        saves = fs::temp_directory_path() / ("dravik_level_runs_" + std::to_string(::getpid()));
        fs::create_directories(saves);
        options.headless = true;
        options.dataDir = DRAVIK_TEST_DATA_DIR;
        options.saveDir = saves.string();
        Input::Reset();
        Input::SetScreenSize(1080, 1920);
    }
    void TearDown() override {
        Application::SetEditor(false);
        fs::remove_all(saves);
    }
    // The editor's game on `level`, started.
    std::unique_ptr<App::Game> Editing(const App::EditedLevel* from, int level) {
        Application::SetEditor(true);
        std::string error;
        std::unique_ptr<App::Game> game;
        if (from) {
            game = App::GameOnLevel(options, *from, error);
        } else {
            App::Options o = options;
            o.level = level;
            game = std::make_unique<App::Game>(o);
        }
        EXPECT_TRUE(game && game->Start(error)) << error;
        return game;
    }
    SceneObject& Item(App::Game& game, const std::string& path) {
        SceneObject* level = App::LevelWriter::LevelRoot(game.GetScene());
        EXPECT_NE(level, nullptr);
        SceneObject* o = SceneObject::FindByPath({&level->GetTransform()}, "Level/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    App::EditedLevel Snapshot(App::Game& game) {
        App::EditedLevel level;
        std::string error;
        EXPECT_TRUE(App::SnapshotLevel(game.GetScene(), level, error)) << error;
        return level;
    }
    fs::path saves;
    App::Options options;
};
} // namespace

TEST_F(LevelRuns, PlayingFromTheEditorAndComingBackLeavesTheLevelAsItWas) {
    const std::string onDisk = Testing::ReadAll(fs::path(DRAVIK_TEST_DATA_DIR) / "levels/level_04.json");
    std::unique_ptr<App::Game> editing = Editing(nullptr, 3);
    // An unsaved edit: the second team-mate moved one unit to the side.
    Transform& mate = Item(*editing, "Player 2").GetTransform();
    const Vec3 moved = mate.LocalPosition() + Vec3{1, 0, 0};
    mate.SetLocalPosition(moved);
    const App::EditedLevel before = Snapshot(*editing);
    EXPECT_EQ(before.index, 3);
    EXPECT_EQ(before.file, "levels/level_04.json");
    EXPECT_NE(before.text, onDisk);
    editing.reset();

    // Played as the game plays it, from its menu, with the edit.
    Application::SetEditor(false);
    std::string error;
    std::unique_ptr<App::Game> play = App::GameOnLevel(options, before, error);
    ASSERT_TRUE(play && play->Start(error)) << error;
    EXPECT_EQ(play->Summary().result, "menu");
    EXPECT_EQ(Item(*play, "Player 2").GetTransform().LocalPosition(), moved);
    const App::RunSummary run = App::Autoplay(*play, 20000);
    EXPECT_TRUE(run.result == "won" || run.result == "failed") << run.ToJson();
    play.reset();

    // Back in the editor: the same level, byte for byte, and still unsaved.
    editing = Editing(&before, 3);
    EXPECT_EQ(Snapshot(*editing).text, before.text);
    EXPECT_EQ(Item(*editing, "Player 2").GetTransform().LocalPosition(), moved);
    EXPECT_EQ(Testing::ReadAll(fs::path(DRAVIK_TEST_DATA_DIR) / "levels/level_04.json"), onDisk);
}

TEST_F(LevelRuns, ACheckFromTheEditorProvesTheUnsavedLevelOrSaysWhyNot) {
    struct Case {
        const char* what;
        bool blockThePitch; // a border wall across the pitch before the first pass
        bool ok;
    } cases[] = {{"as shipped", false, true}, {"blocked", true, false}};
    const App::LevelCheck shipped = App::CheckLevel(options, 0);
    ASSERT_TRUE(shipped.ok) << shipped.Line();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<App::Game> editing = Editing(nullptr, 0);
        if (c.blockThePitch) {
            SceneObject& back = Item(*editing, "Borders/Wall Back");
            LoadResult copy = SceneFile::Copy({&back}, editing->GetScene(), back.GetTransform().Parent());
            ASSERT_TRUE(copy) << copy.error;
            copy.roots.front()->SetName("Wall Across");
            copy.roots.front()->GetTransform().SetLocalPosition({0, 0.4f, 6});
        }
        const App::EditedLevel level = Snapshot(*editing);
        editing.reset();
        const App::LevelCheck check = App::CheckEditedLevel(options, level);
        EXPECT_EQ(check.ok, c.ok) << check.Line();
        EXPECT_TRUE(Application::IsEditor()) << "the caller's flag is put back";
        if (c.ok) {
            EXPECT_EQ(check.winFrames, shipped.winFrames) << "the same run as --check-levels";
            EXPECT_EQ(check.loseFrames, shipped.loseFrames);
        } else {
            EXPECT_NE(check.Line().find("the autopilot did not win"), std::string::npos) << check.Line();
        }
    }
}

// The window editor checks in a dravik of its own (its game stays as it is): the same
// result line as the check in this process, for the edited level, not its file.
TEST_F(LevelRuns, ACheckInAProcessOfItsOwnSeesTheEdit) {
    std::unique_ptr<App::Game> editing = Editing(nullptr, 0);
    const App::EditedLevel shipped = Snapshot(*editing);
    Item(*editing, "Gates").GetTransform().SetLocalPosition({0, 0, 400}); // far outside the pitch
    const App::EditedLevel broken = Snapshot(*editing);
    editing.reset();
    std::string message;
    EXPECT_TRUE(App::CheckInOwnProcess(options, shipped, message, DRAVIK_EXECUTABLE)) << message;
    EXPECT_EQ(message, App::CheckEditedLevel(options, shipped).Line());
    EXPECT_FALSE(App::CheckInOwnProcess(options, broken, message, DRAVIK_EXECUTABLE)) << message;
    EXPECT_NE(message.find("level 0 levels/level_01.json: FAILED: goal gates \"Gates\" stands outside the pitch"),
              std::string::npos)
        << message;
}
