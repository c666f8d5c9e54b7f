// A restart while a pass is in the air (the Continue button tapped right on the winning
// shot): the new level starts with no pass in flight and its player runs.
#include <gtest/gtest.h>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

TEST(RestartMidPass, TheNextLevelsPlayerRunsAgain) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    ASSERT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600));
    // The first level's tutorial pauses the first aim; a release is seen only after it.
    h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400);
    h.Release();
    h.Frame();
    ASSERT_TRUE(MonoPlayerController::ballMoving) << "the pass is in the air";

    LayerDefault::Default->Restart();
    EXPECT_FALSE(MonoPlayerController::ballMoving);
    EXPECT_FALSE(MonoPlayerController::pointingBall);
    EXPECT_FALSE(MonoPlayerController::ballTransitionInfo);
    MonoPlayerController* first = MonoPlayerController::Current();
    ASSERT_TRUE(first);
    const float startZ = first->GetTransform().Position().z;

    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    ASSERT_TRUE(LayerDefault::Default->Playing());
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    h.Frames(60);
    EXPECT_GT(first->GetTransform().Position().z, startZ + 2.0f) << "the player of the new level never ran";
}
