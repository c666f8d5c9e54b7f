// The command line as a user types it, through the real executable: a flag the game
// cannot honour exits 2 with one line that says what it accepts; bad data exits 1 with
// one line; a damaged save never stops the launch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/harness/GameProcess.h"

namespace fs = std::filesystem;

namespace {

using Exit = Dravik::Testing::GameProcessExit;

// Runs dravik with `args`; standard output is dropped, standard error kept without the
// debug build's information lines.
Exit RunGame(const std::vector<std::string>& args, const fs::path& scratch) {
    Dravik::Testing::GameProcessRun run;
    run.args = args;
    // The line counts in the test are taken after this selection, so a message with a different
    // prefix is not counted there.
    run.keepLinesStartingWith = {"dravik:", "[warning]", "[error]"};
    return Dravik::Testing::RunGameProcess(DRAVIK_EXECUTABLE, run, scratch);
}

// Gives each test a new folder of its own. Saves, the replay file and the edited data all go under
// it, so removing that one folder in TearDown clears them together.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array; a
        // pointer to a string literal would not do.
        char pattern[] = "/tmp/dravik_flags_XXXXXX";
        scratch = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

} // namespace

TEST_F(CommandLine, EachRefusalIsOneLineAndItsExitCode) {
    const std::string save = (scratch / "save").string();
    const std::string replay99 = (scratch / "level99999.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the game is started on it.
    std::ofstream(replay99) << "dravik-input 1\nscreen 1080 1920\nlevel 99999\n5 0 10 10 0.0166667\n";
    // Data whose settings file is cut short: everything else is the shipped data.
    const fs::path badData = scratch / "data";
    fs::copy(DRAVIK_TEST_DATA_DIR, badData, fs::copy_options::recursive);
    // Comes after the copy: fs::copy without an overwrite option reports an error when a target
    // file already exists.
    std::ofstream(badData / "DataGameMain.json", std::ios::trunc) << "{\"ballSpeed\": ";
    const std::string damagedSave = (scratch / "damaged").string();
    // An ofstream creates a file but not its parent folders.
    fs::create_directories(damagedSave);
    std::ofstream(damagedSave + "/prefs.json") << "{\"LastLevelIndex\": 5";

    const std::vector<std::string> play = {"--headless", "--frames", "2", "--data", DRAVIK_TEST_DATA_DIR,
                                           "--save-dir", save};
    // Puts the case's flags after the usual ones. With playing false the case's flags stand alone,
    // so an empty --data or --save-dir is not a second value beside the one in play.
    auto with = [&](std::vector<std::string> extra, bool playing = true) {
        std::vector<std::string> args = playing ? play : std::vector<std::string>{};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string says; // in the only line on standard error; empty: nothing there
    };
    // The bad data and damaged save cases spell out their arguments because play already carries a
    // --data and a --save-dir. The damaged folder belongs to one case: its text expects corrupt-1,
    // the first number, and a second run on that folder could change the outcome.
    const Case cases[] = {
        {"a level past the last", with({"--level", "99999"}), 2, "--level 99999: there is no such level; expected 0 to "},
        {"a replay's level past the last", with({"--replay", replay99}), 2,
         "level 99999: there is no such level; expected 0 to "},
        {"an unknown language", with({"--lang", "Klingon"}, false), 2,
         "--lang \"Klingon\" is not a language of the game; expected English or Russian"},
        {"a language code", with({"--lang", "ru"}, false), 2, "expected English or Russian"},
        {"empty save folder", with({"--save-dir", ""}, false), 2, "--save-dir needs a folder, got an empty value"},
        {"empty replay", with({"--replay", ""}, false), 2, "--replay needs a file name, got an empty value"},
        {"empty recording", with({"--record", ""}, false), 2, "--record needs a file name, got an empty value"},
        {"empty data folder", with({"--data", ""}, false), 2, "--data needs a folder, got an empty value"},
        {"empty screenshot", with({"--screenshot", ""}, false), 2, "--screenshot needs a PNG file name, got an empty value"},
        {"empty level", with({"--level", ""}, false), 2, "--level needs a level number, got an empty value"},
        {"bad data", {"--headless", "--frames", "2", "--data", badData.string(), "--save-dir", save}, 1,
         "DataGameMain"},
        {"a language by name in any case", with({"--lang", "russian"}), 0, ""},
        {"a damaged save", {"--headless", "--frames", "2", "--data", DRAVIK_TEST_DATA_DIR, "--save-dir", damagedSave}, 0,
         "kept aside as prefs.json.corrupt-1, starting empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Exit e = RunGame(c.args, scratch);
        EXPECT_EQ(e.code, c.code);
        // Needs its own branch, as find("") returns 0 on any string and would accept every
        // message.
        if (c.says.empty()) {
            EXPECT_TRUE(e.errorLines.empty()) << ::testing::PrintToString(e.errorLines);
            continue;
        }
        // ASSERT leaves the test here when the count is wrong, which protects errorLines[0] below;
        // the remaining cases are then not run.
        ASSERT_EQ(e.errorLines.size(), 1u) << ::testing::PrintToString(e.errorLines);
        EXPECT_NE(e.errorLines[0].find(c.says), std::string::npos) << e.errorLines[0];
    }
}
