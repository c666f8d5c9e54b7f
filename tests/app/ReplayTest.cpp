// A recorded autopilot run played back from its file ends in exactly the same state,
// and bad recordings are refused with one line naming the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/Runs.h"

using namespace Dravik;

namespace {

// A started game with a save folder of its own. The process id and the name in the path keep test
// processes and the runs within one test from sharing saves.
struct HeadlessRun {
    std::filesystem::path save;
    App::Options options;
    std::unique_ptr<App::Game> game;
    explicit HeadlessRun(int level, const std::string& name) {
        save = std::filesystem::temp_directory_path() / ("dravik_replay_" + std::to_string(getpid()) + "_" + name);
        // A folder left by an earlier process with the same id would hand its saves to this run.
        std::filesystem::remove_all(save);
        std::filesystem::create_directories(save);
        options.headless = true;
        options.dataDir = DRAVIK_TEST_DATA_DIR;
        options.saveDir = save.string();
        options.level = level;
        // Input is shared by the whole process, so it is put back to a known state before each
        // game is made; otherwise a replay could begin with what the recording run left behind.
        Input::Reset();
        Input::SetScreenSize(1080, 1920);
        game = std::make_unique<App::Game>(options);
        std::string error;
        // An ASSERT cannot be used in a constructor, so a failed start is reported and the test
        // carries on.
        EXPECT_TRUE(game->Start(error)) << error;
    }
    ~HeadlessRun() {
        // Members are destroyed only after this body, so the game is let go by hand before its
        // folder is removed. The error_code form keeps a failed removal from throwing out of the
        // destructor.
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(save, ec);
    }
};

} // namespace

TEST(Replay, TheRecordingPlayedBackEndsWithTheSameStateHash) {
    // These outlive the block below, whose end closes the recording game before the replaying one
    // starts.
    App::InputRecord record;
    App::RunSummary recorded;
    {
        HeadlessRun run(2, "record"); // the level with an opponent to bend around
        recorded = App::Autoplay(*run.game, 5000, &record);
    }
    ASSERT_EQ(recorded.result, "won");
    ASSERT_EQ(record.level, 2);
    ASSERT_EQ(record.FrameCount(), recorded.frames);

    // Through the text format, as --record and --replay go.
    App::InputRecord loaded;
    std::string error;
    ASSERT_TRUE(loaded.Parse(record.Text(), "run.txt", error)) << error;
    ASSERT_EQ(loaded.FrameCount(), record.FrameCount());
    {
        HeadlessRun run(loaded.level, "replay");
        const App::RunSummary replayed = App::Replay(*run.game, loaded);
        EXPECT_EQ(replayed.stateHash, recorded.stateHash);
        EXPECT_EQ(replayed.ToJson(), recorded.ToJson());
    }
    // The hash tells runs apart: the same input stopped short of the goal differs.
    loaded.KeepFirst(loaded.FrameCount() - 30);
    {
        HeadlessRun run(loaded.level, "short");
        const App::RunSummary shorter = App::Replay(*run.game, loaded);
        EXPECT_NE(shorter.result, "won");
        EXPECT_NE(shorter.stateHash, recorded.stateHash);
    }
}

TEST(Replay, BadRecordingsAreRefusedWithTheLine) {
    const std::string head = "dravik-input 1\nscreen 1080 1920\nlevel 0\n";
    struct Case {
        std::string text, expect;
    } cases[] = {
        {"", "line 0: expected the first line"},
        {"dravik-input 2\n", "line 1: expected the first line"},
        {"dravik-input 1\nscreen 0 1920\n", "line 2: expected \"screen WIDTH HEIGHT\""},
        {"dravik-input 1\nscreen 1080 1920\nlevel -1\n", "line 3: expected \"level N\""},
        {head + "1 1 540 900 0.0166\n0 1 540 900 0.0166\n", "line 5: expected \"COUNT HELD"},
        {head + "1 2 540 900 0.0166\n", "line 4:"},
        {head + "1 1 nan 900 0.0166\n", "line 4:"},
        {head + "1 1 540 900 0\n", "line 4:"},
        {head + "1 1 540 900 1e-48\n", "line 4:"}, // above 0, but a frame of no time once read
        {head + "1 1 540 900 0.0166 extra\n", "line 4:"},
        {head + "99999999999 1 540 900 0.0166\n", "line 4: expected at most"},
    };
    for (const Case& c : cases) {
        App::InputRecord r;
        std::string error;
        EXPECT_FALSE(r.Parse(c.text, "bad.txt", error)) << c.text;
        EXPECT_NE(error.find("bad.txt " + c.expect.substr(0, c.expect.find(':'))), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(r.Empty());
    }
    App::InputRecord ok;
    std::string error;
    // The comment and the blank line are skipped, leaving 3 + 1 = 4 frames.
    EXPECT_TRUE(ok.Parse(head + "# a comment\n3 1 540.5 900 0.02\n\n1 0 540.5 900 0.02\n", "ok.txt", error)) << error;
    ASSERT_EQ(ok.FrameCount(), 4);
    std::vector<App::RecordedFrame> played;
    for (App::InputRecord::Cursor at(ok); !at.Done();) played.push_back(at.Next());
    ASSERT_EQ(played.size(), 4u);
    // Frames 2 and 3 sit on either side of the step from the first run to the second.
    EXPECT_TRUE(played[2].pointer.held);
    EXPECT_FALSE(played[3].pointer.held);
    EXPECT_FLOAT_EQ(played[0].pointer.position.x, 540.5f);
    EXPECT_FLOAT_EQ(played[0].seconds, 0.02f);
    // The float nearest 0.02 prints as 0.0199999996; nine significant digits are enough to read
    // the same float back.
    EXPECT_EQ(ok.Text(), head + "3 1 540.5 900 0.0199999996\n1 0 540.5 900 0.0199999996\n");
}
