// The player's progress as the game finds it at launch, damaged in every way a disk or a
// hand can damage it: the start always goes on, on that same launch, with one line
// naming the file; a damaged regular file is kept aside byte for byte, anything else
// (a pipe, a device, a folder) is left where it is and ignored; a save folder that
// cannot be written gives one warning and the run still plays the level it was asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/Game.h"
#include "flow/LayerDefault.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/store/RunMemory.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {

using Testing::ReadAll;
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// One launch of the game on a save folder prepared by the case; the warning and error
// lines it logged.
struct Launch {
    bool started = false;
    std::string error;
    int level = -1;
    std::vector<std::string> lines;
};

Launch LaunchIn(const fs::path& save, int levelFlag = -1) {
    Store::ForgetRunMemory();
    Launch out;
    Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level != LogLevel::Info) out.lines.push_back(std::string(line));
    });
    {
        App::Options options;
        options.headless = true;
        options.dataDir = DRAVIK_TEST_DATA_DIR;
        options.saveDir = save.string();
        options.level = levelFlag;
        Input::Reset();
        Input::SetScreenSize(1080, 1920);
        App::Game game(options);
        out.started = game.Start(out.error);
        if (out.started) {
            game.RunFrame(1.0f / 60.0f);
            out.level = Source::LayerDefault::Default->curLevelIndex;
        }
    }
    Log::SetSink(previous);
    return out;
}

class DamagedSaves : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravik_damaged_XXXXXX";
        base = mkdtemp(pattern);
        save = base / "save";
        fs::create_directories(save);
    }
    void TearDown() override {
        Store::ForgetRunMemory();
        fs::remove_all(base);
    }
    fs::path base, save;
};

} // namespace

TEST_F(DamagedSaves, EveryDamageIsNamedOnceAndTheGameStartsFromAnEmptyStore) {
    enum class Fate { KeptAside, LeftAlone };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> make; // makes the damaged file at the path
        const char* says;                           // in the one line
        Fate fate;
    };
    auto text = [](std::string t) { return [t](const fs::path& p) { WriteText(p, t); }; };
    const std::string big = "{\"LastLevelIndex\": 1, \"pad\": \"" + std::string(1100000, 'x') + "\"}";
    const Case cases[] = {
        {"cut short", "prefs.json", text("{\"LastLevelIndex\": 5"), "not valid JSON", Fate::KeptAside},
        {"not an object", "saves.txt", text("[1, 2]"), "expected a JSON object", Fate::KeptAside},
        {"20,000 nested arrays", "prefs.json", text(Nested(20000)), "nested deeper than 32", Fate::KeptAside},
        {"nesting inside an entry", "saves.txt", text("{\"a\": " + Nested(20000) + "}"), "nested deeper than 32",
         Fate::KeptAside},
        {"more than 1 MiB", "prefs.json", text(big), "more than 1048576 bytes", Fate::KeptAside},
        {"version as text", "saves.txt", text("{\"SaveFileVersion\": \"1\"}"), "holds the text \"1\"; expected a version",
         Fate::KeptAside},
        {"version as a fraction", "saves.txt", text("{\"SaveFileVersion\": 1.5}"), "holds the number 1.5",
         Fate::KeptAside},
        {"version null", "saves.txt", text("{\"SaveFileVersion\": null}"), "holds null", Fate::KeptAside},
        {"version true", "saves.txt", text("{\"SaveFileVersion\": true}"), "holds true", Fate::KeptAside},
        {"version past int", "saves.txt", text("{\"SaveFileVersion\": 1099511627776}"),
         "holds the whole number 1099511627776; expected a version from 0 to 2147483647", Fate::KeptAside},
        {"version below 0", "saves.txt", text("{\"SaveFileVersion\": -2}"), "holds the whole number -2",
         Fate::KeptAside},
        {"level as text", "prefs.json", text("{\"LastLevelIndex\": \"3\"}"), "holds the text \"3\"; expected a level from 0 to",
         Fate::KeptAside},
        {"level as a fraction", "prefs.json", text("{\"LastLevelIndex\": 3.7}"), "holds the number 3.7",
         Fate::KeptAside},
        {"level past the last", "prefs.json", text("{\"LastLevelIndex\": 99}"), "holds the whole number 99",
         Fate::KeptAside},
        {"level below 0", "prefs.json", text("{\"LastLevelIndex\": -1}"), "holds the whole number -1",
         Fate::KeptAside},
        {"a pipe", "prefs.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "is not a regular file (a pipe)", Fate::LeftAlone},
        {"a link to /dev/zero", "saves.txt", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "is not a regular file (a device)", Fate::LeftAlone},
        {"a folder", "prefs.json", [](const fs::path& p) { fs::create_directory(p); },
         "is not a regular file (a folder)", Fate::LeftAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.name);
        fs::remove_all(save);
        fs::create_directories(save);
        const fs::path file = save / c.file;
        c.make(file);
        const bool regular = fs::is_regular_file(fs::symlink_status(file));
        const std::string before = regular ? ReadAll(file) : "";

        const Launch launch = LaunchIn(save);
        ASSERT_TRUE(launch.started) << launch.error;
        EXPECT_EQ(launch.level, 0);
        ASSERT_EQ(launch.lines.size(), 1u) << ::testing::PrintToString(launch.lines);
        EXPECT_NE(launch.lines[0].find(file.string()), std::string::npos) << launch.lines[0];
        EXPECT_NE(launch.lines[0].find(c.says), std::string::npos) << launch.lines[0];
        if (c.fate == Fate::KeptAside) {
            EXPECT_NE(launch.lines[0].find(std::string("kept aside as ") + c.file + ".corrupt-1"), std::string::npos)
                << launch.lines[0];
            EXPECT_EQ(ReadAll(save / (std::string(c.file) + ".corrupt-1")), before) << "kept byte for byte";
            // The launch after it finds a sound store and says nothing.
            const Launch next = LaunchIn(save);
            ASSERT_TRUE(next.started) << next.error;
            EXPECT_TRUE(next.lines.empty()) << ::testing::PrintToString(next.lines);
        } else {
            EXPECT_FALSE(fs::exists(save / (std::string(c.file) + ".corrupt-1")));
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file))) << "left where it is";
        }
    }
}

// A disk that refuses every write (a folder where the temporary file would go stands for
// a read-only or full disk: the write fails at once and keeps failing), and a save folder
// that cannot even be made: one warning, and --level holds for the run.
TEST_F(DamagedSaves, ASaveFolderThatCannotBeWrittenGivesOneWarningAndTheFlagsStillHold) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make; // returns the save folder to use
        const char* says;
    };
    const Case cases[] = {
        {"no saves yet, folder cannot be made",
         [](const fs::path& base) {
             WriteText(base / "plain-file", "x");
             return base / "plain-file" / "save";
         },
         "cannot create the folder"},
        {"valid saves, every write refused",
         [](const fs::path& base) {
             fs::path dir = base / "refusing";
             fs::create_directories(dir);
             WriteText(dir / "prefs.json", "{\"LastLevelIndex\": 1}");
             WriteText(dir / "saves.txt", "{\"SaveFileVersion\": 0}");
             fs::create_directory(dir / "prefs.json.tmp");
             fs::create_directory(dir / "saves.txt.tmp");
             return dir;
         },
         "prefs.json.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = c.make(base);
        const std::string prefsBefore = ReadAll(dir / "prefs.json");
        const Launch launch = LaunchIn(dir, 3);
        ASSERT_TRUE(launch.started) << launch.error;
        EXPECT_EQ(launch.level, 3) << "--level holds although it could not be stored";
        ASSERT_EQ(launch.lines.size(), 1u) << ::testing::PrintToString(launch.lines);
        EXPECT_NE(launch.lines[0].find(c.says), std::string::npos) << launch.lines[0];
        EXPECT_NE(launch.lines[0].find("playing on"), std::string::npos) << launch.lines[0];
        EXPECT_EQ(ReadAll(dir / "prefs.json"), prefsBefore) << "what was saved stays";
    }
}
