// Outside the tutorial nothing the player could see drops out of a frame: over every
// frame of the autopilot's play of each later level, every enabled renderer on an active
// object whose box meets the view is in the draw list the renderer builds for that frame.
// The levels are dealt to four shards so they run side by side.
#include <gtest/gtest.h>

#include "app/autopilot/Autopilot.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/render/Renderer.h"
#include "tests/harness/DrawnCheck.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::DrawnMeshes;
using Dravik::Testing::GameHarness;

namespace {

constexpr int kShards = 4;
constexpr int kMaxFrames = 3600; // a minute of play; every level ends well before

int LevelCount() {
    GameHarness h;
    return h.Start() && LayerDefault::Default ? static_cast<int>(LayerDefault::Default->levels.size()) : 0;
}

} // namespace

class DrawnFrames : public testing::TestWithParam<int> {};

TEST_P(DrawnFrames, EverythingInViewIsDrawnInEveryFrameOfPlay) {
    static const int levels = LevelCount();
    ASSERT_GT(levels, 1);
    DrawList list;
    for (int level = 1 + GetParam(); level < levels; level += kShards) {
        SCOPED_TRACE("level " + std::to_string(level));
        GameHarness h({}, level);
        ASSERT_TRUE(h.Start()) << h.error();
        App::Autopilot pilot;
        int played = 0;
        for (int frame = 1; frame <= kMaxFrames; ++frame) {
            h.game().RunFrame(GameHarness::kFrame, pilot.Next(h.scene()));
            if (!LayerDefault::Default->Playing()) {
                if (played > 0) break; // won or failed: play is over
                continue;              // still on the menu
            }
            ++played;
            list.Build(h.scene());
            ASSERT_TRUE(list.hasCamera);
            const auto missing = DrawnMeshes(list).Missing(h.scene());
            ASSERT_TRUE(missing.empty()) << "frame " << frame << ": " << missing.size() << " left out, first "
                                         << missing.front();
        }
        EXPECT_GT(played, 60) << "the level was played";
    }
}

INSTANTIATE_TEST_SUITE_P(LaterLevels, DrawnFrames, testing::Range(0, kShards));
