// What a run writes (a screenshot, a recording) is written whole or not at all: on a full
// disk or an impossible path the writer says so in one line and the old file stays as
// it was. A replay holds runs of frames, so its size follows the file, not the frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/InputRecord.h"
#include "platform/render/Screenshot.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {

using Testing::ReadAll;

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravik_outputs_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(Outputs, AFailedWriteSaysSoAndKeepsTheOldFile) {
    using Writer = std::function<bool(const fs::path&, std::string&)>;
    const std::vector<uint8_t> picture(8 * 4 * 4, 200);
    App::InputRecord record;
    record.Add({PointerFrame{true, {10, 20}}, 1.0f / 60}, 90);
    const Writer screenshot = [&](const fs::path& p, std::string& e) { return WritePng(p.string(), picture, 8, 4, e); };
    const Writer recording = [&](const fs::path& p, std::string& e) { return record.Save(p.string(), e); };

    enum class Fault { None, FullDisk, UnderAFile };
    struct Case {
        const char* name;
        const Writer* writer;
        Fault fault;
        const char* says;
    };
    const Case cases[] = {
        {"screenshot", &screenshot, Fault::None, ""},
        {"screenshot on a full disk", &screenshot, Fault::FullDisk, "No space left on device; the old file is kept"},
        {"screenshot under a file", &screenshot, Fault::UnderAFile, "cannot write"},
        {"recording", &recording, Fault::None, ""},
        {"recording on a full disk", &recording, Fault::FullDisk, "No space left on device"},
        {"recording under a file", &recording, Fault::UnderAFile, "cannot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path target = dir / "out";
        std::ofstream(target, std::ios::binary) << "the old file";
        if (c.fault == Fault::FullDisk) {
            // Both writers write a temporary file beside the target first: here it is
            // /dev/full, which takes the open and refuses every byte.
            fs::create_symlink("/dev/full", dir / "out.tmp");
        } else if (c.fault == Fault::UnderAFile) {
            target = dir / "out" / "inside";
        }
        std::string error;
        const bool ok = (*c.writer)(target, error);
        if (c.fault == Fault::None) {
            EXPECT_TRUE(ok) << error;
            EXPECT_NE(ReadAll(target), "the old file");
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.tmp")));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(ReadAll(dir / "out"), "the old file");
    }
}

TEST_F(Outputs, AReplayOfTenMillionFramesHoldsOneRunAndPlaysThemAll) {
    const std::string head = "dravik-input 1\nscreen 1080 1920\nlevel 0\n";
    App::InputRecord r;
    std::string error;
    ASSERT_TRUE(r.Parse(head + "10000000 1 5 6 0.0166667\n", "long.txt", error)) << error;
    EXPECT_EQ(r.runs.size(), 1u);
    ASSERT_EQ(r.FrameCount(), 10'000'000);
    long played = 0;
    for (App::InputRecord::Cursor at(r); !at.Done(); ++played) {
        const App::RecordedFrame f = at.Next();
        if (played == 0 || played == 9'999'999) {
            EXPECT_TRUE(f.pointer.held && f.pointer.position.x == 5);
        }
    }
    EXPECT_EQ(played, 10'000'000);
    // Lines that repeat one frame join one run; the text writes it back as one line.
    ASSERT_TRUE(r.Parse(head + "2 0 1 1 0.02\n3 0 1 1 0.02\n1 1 1 1 0.02\n", "split.txt", error)) << error;
    EXPECT_EQ(r.runs.size(), 2u);
    EXPECT_EQ(r.Text(), head + "5 0 1 1 0.0199999996\n1 1 1 1 0.0199999996\n");
    r.KeepFirst(4);
    EXPECT_EQ(r.Text(), head + "4 0 1 1 0.0199999996\n");
    // Files that are not recordings are refused before they are read.
    for (const char* odd : {"/dev/zero", "/nonexistent-folder/run.txt"}) {
        App::InputRecord bad;
        EXPECT_FALSE(bad.Load(odd, error));
        EXPECT_NE(error.find(odd), std::string::npos) << error;
    }
}
