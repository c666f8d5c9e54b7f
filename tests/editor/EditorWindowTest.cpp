// `dravik --edit N` as a designer starts it: bad values are one line and exit 2, and the
// editor's window, drawn offscreen, shows the level with the panel over it.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/GameProcess.h"

namespace fs = std::filesystem;

namespace {
struct Exit {
    int code = -1;
    std::string firstError; // the first "dravik:" line on standard error
};

Exit RunEditor(const std::vector<std::string>& args, const fs::path& scratch) {
    Dravik::Testing::GameProcessRun run;
    run.args = args;
    run.env = {{"SDL_VIDEODRIVER", "offscreen"}, {"ASAN_OPTIONS", "detect_leaks=0"}}; // the GL driver keeps its own
    run.keepLinesStartingWith = {"dravik:"};
    const Dravik::Testing::GameProcessExit e = Dravik::Testing::RunGameProcess(DRAVIK_EXECUTABLE, run, scratch);
    return {e.code, e.errorLines.empty() ? std::string() : e.errorLines.front()};
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravik_editor_XXXXXX";
        scratch = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

// Pixels of the picture within `tolerance` (per channel) of the colour.
int Count(const std::vector<unsigned char>& rgba, unsigned r, unsigned g, unsigned b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (std::abs(rgba[i] - int(r)) <= tolerance && std::abs(rgba[i + 1] - int(g)) <= tolerance &&
            std::abs(rgba[i + 2] - int(b)) <= tolerance)
            ++n;
    return n;
}
} // namespace

TEST_F(EditorWindow, BadValuesAreOneLineAndExitTwo) {
    const std::string data = DRAVIK_TEST_DATA_DIR, shot = (scratch / "x.png").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* expected; // the start of the line after "dravik: "
    };
    const Case cases[] = {
        {"no level", {"--edit"}, "--edit needs a level number"},
        {"a negative level", {"--edit", "-1"}, "--edit expects a level number of 0 or more, got \"-1\""},
        {"not a number", {"--edit", "two"}, "--edit expects a level number of 0 or more, got \"two\""},
        {"with --headless", {"--edit", "0", "--headless"}, "--edit opens the level editor and cannot be used with --headless"},
        {"with --autoplay", {"--edit", "0", "--autoplay"}, "--edit opens the level editor and cannot be used with --autoplay"},
        {"a level past the last",
         {"--edit", "99999", "--data", data, "--screenshot", shot, "--frames", "1"},
         "--edit 99999: there is no such level; expected 0 to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Exit e = RunEditor(c.args, scratch);
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.firstError.rfind(std::string("dravik: ") + c.expected, 0), 0u) << e.firstError;
    }
    EXPECT_FALSE(fs::exists(shot));
}

TEST_F(EditorWindow, TheEditorsPictureShowsTheLevelUnderItsPanel) {
    const fs::path shot = scratch / "editor.png";
    const Exit e = RunEditor({"--edit", "3", "--data", DRAVIK_TEST_DATA_DIR, "--window", "540x960", "--screenshot",
                              shot.string(), "--frames", "2"},
                             scratch);
    ASSERT_EQ(e.code, 0) << e.firstError;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    std::vector<unsigned char> rgba(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // The pitch's two stripes, the panel's bars and the title's yellow letters.
    EXPECT_GT(Count(rgba, 0x4C, 0xAF, 0x50, 24), w * h / 50) << "light grass";
    EXPECT_GT(Count(rgba, 0x3B, 0x8F, 0x3F, 24), w * h / 50) << "dark grass";
    EXPECT_GT(Count(rgba, 0x1B, 0x23, 0x29, 12), w * 30) << "the panel's bars";
    EXPECT_GT(Count(rgba, 0xFF, 0xE0, 0x82, 40), 40) << "the title";
    // The designer drawing over the level: the opponents' red activation rings and the
    // first player's cyan marker.
    EXPECT_GT(Count(rgba, 0xFF, 0x00, 0x00, 40), 200) << "red activation rings";
    EXPECT_GT(Count(rgba, 0x00, 0xFF, 0xFF, 60), 4) << "the first player's cyan marker";
}
