// The game executable in a window (SDL's offscreen driver, which draws with real GL
// slower than 60 pictures a second here) against the same run headless: the window plays
// the headless frames, its recordings replay headless, and its picture runs write what
// they are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int rc = -1;
    std::string last;   // the last line of standard output: the summary
    std::string errors; // standard error
};

struct WindowRuns : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("dravik_window_runs_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs dravik with `args` and a save folder of its own for each run.
    Result Run(const std::string& args, bool window = true) {
        static int run = 0;
        const fs::path save = dir / ("save" + std::to_string(run++));
        const fs::path err = dir / "stderr.txt";
        const std::string cmd = std::string(window ? "SDL_VIDEODRIVER=offscreen " : "") + "SDL_AUDIODRIVER=dummy '" +
                                DRAVIK_EXECUTABLE + "' " + args + " --save-dir '" + save.string() + "' 2>'" +
                                err.string() + "'";
        Result r;
        FILE* out = popen(cmd.c_str(), "r");
        if (!out) return r;
        char buf[4096];
        while (fgets(buf, sizeof buf, out)) r.last = buf;
        r.rc = WEXITSTATUS(pclose(out));
        std::ifstream e(err);
        std::stringstream text;
        text << e.rdbuf();
        r.errors = text.str();
        return r;
    }
    // Skips the test when no window can be opened here.
    bool NoWindow(const Result& r) {
        return r.errors.find("needs a window") != std::string::npos || r.errors.find("headless") != std::string::npos;
    }
    std::string Hash(const Result& r) {
        const auto at = r.last.find("\"state_hash\":\"");
        return at == std::string::npos ? "" : r.last.substr(at + 14, 16);
    }
    std::string FirstLines(const fs::path& file, int n) {
        std::ifstream in(file);
        std::string line, out;
        for (int i = 0; i < n && std::getline(in, line); ++i) out += line + "\n";
        return out;
    }
};

} // namespace

// Level 12 is the one the autopilot lost in a window when each picture was one frame of
// its real length: it now wins there exactly as headless, the same frames and state.
TEST_F(WindowRuns, TheAutopilotPlaysTheHeadlessFramesInAWindow) {
    const Result headless = Run("--headless --level 11 --autoplay", false);
    ASSERT_EQ(headless.rc, 0) << headless.errors;
    ASSERT_NE(headless.last.find("\"result\":\"won\""), std::string::npos) << headless.last;
    const Result live = Run("--level 11 --autoplay --frames 3000 --window 540x960");
    if (NoWindow(live)) GTEST_SKIP() << live.errors;
    ASSERT_EQ(live.rc, 0) << live.errors;
    EXPECT_EQ(live.last, headless.last);
}

// A recording made in a 540x960 window says so, and replays headless to the state the
// window ended in (it used to be labelled 1080x1920 and ended on the menu).
TEST_F(WindowRuns, AWindowRecordingReplaysHeadlessToTheSameState) {
    const fs::path file = dir / "window.txt";
    const Result window = Run("--level 2 --autoplay --frames 400 --window 540x960 --record '" + file.string() + "'");
    if (NoWindow(window)) GTEST_SKIP() << window.errors;
    ASSERT_EQ(window.rc, 0) << window.errors;
    ASSERT_NE(window.last.find("\"result\":\"playing\""), std::string::npos) << window.last;
    EXPECT_EQ(FirstLines(file, 3), "dravik-input 1\nscreen 540 960\nlevel 2\n");
    const Result replay = Run("--headless --replay '" + file.string() + "'", false);
    ASSERT_EQ(replay.rc, 0) << replay.errors;
    EXPECT_EQ(Hash(replay), Hash(window));
    EXPECT_EQ(replay.last, window.last);
}

TEST_F(WindowRuns, PictureRunsWriteTheFramesAskedFor) {
    const fs::path recording = dir / "short.txt";
    ASSERT_EQ(Run("--headless --level 0 --autoplay --frames 40 --record '" + recording.string() + "'", false).rc, 0);

    // Every frame's picture, numbered from 1.
    const fs::path frames = dir / "frames";
    Result r = Run("--level 0 --frames 5 --screenshots '" + frames.string() + "'");
    if (NoWindow(r)) GTEST_SKIP() << r.errors;
    ASSERT_EQ(r.rc, 0) << r.errors;
    for (const char* name : {"000001.png", "000002.png", "000005.png"}) EXPECT_TRUE(fs::is_regular_file(frames / name)) << name;
    EXPECT_FALSE(fs::exists(frames / "000006.png"));
    EXPECT_FALSE(fs::exists(frames / "000000.png"));

    // A replay's every frame without --frames; beyond its end, its last frame.
    const fs::path replayFrames = dir / "replay";
    r = Run("--replay '" + recording.string() + "' --screenshots '" + replayFrames.string() + "'");
    ASSERT_EQ(r.rc, 0) << r.errors;
    EXPECT_TRUE(fs::is_regular_file(replayFrames / "000040.png"));
    EXPECT_FALSE(fs::exists(replayFrames / "000041.png"));
    const fs::path shot = dir / "beyond.png";
    r = Run("--replay '" + recording.string() + "' --frames 100 --screenshot '" + shot.string() + "'");
    EXPECT_EQ(r.rc, 0) << r.errors;
    EXPECT_TRUE(fs::is_regular_file(shot)) << "the last frame is written";
    EXPECT_NE(r.errors.find("the replay ends after 40 frames"), std::string::npos) << r.errors;
    EXPECT_NE(r.last.find("\"frames\":40"), std::string::npos) << r.last;

    // Asked wrongly: one line, and nothing written.
    const fs::path file = dir / "a-file";
    std::ofstream(file) << "x";
    const struct {
        std::string args;
        int rc;
        std::string line;
    } bad[] = {
        {"--screenshots '" + (dir / "x").string() + "'", 2, "--screenshots needs --frames N"},
        {"--headless --frames 3 --screenshots '" + (dir / "x").string() + "'", 2, "cannot be used with --headless"},
        {"--frames 3 --screenshots '" + file.string() + "'", 1, "--screenshots: cannot make the folder"},
    };
    for (const auto& c : bad) {
        r = Run(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.line), std::string::npos) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}
