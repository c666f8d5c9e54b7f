// The levels with walls, charge pick-ups and patrols load and behave on their pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoPathFollower.h"
#include "field/MonoWall.h"
#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Starts two shipped levels in the harness and checks the objects found under the level root. One
// test drags the finger to run and waits first for the charge, then for the aim. The other just
// lets frames pass while it records how far the patrols go and how long they wait. The pointers
// collected here are borrowed from the scene, so the harness has to outlive them.
template <class T>
std::vector<T*> All(GameHarness& h) {
    std::vector<T*> out;
    h.scene().FindByPath("Level Holder/Level")->GetComponentsInChildren(out);
    return out;
}

} // namespace

TEST(LevelObjects, TheWallLevelHasAWallAndChargesAndTheFirstRunTakesACharge) {
    GameHarness h(std::filesystem::path(), 3);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    std::vector<MonoWall*> walls = All<MonoWall>(h);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->enemies.size(), 3u);
    EXPECT_EQ(All<MonoItemBallCharge>(h).size(), 2u);
    for (MonoEnemyController* e : All<MonoEnemyController>(h)) {
        const Vec3 p = e->GetTransform().Position();
        EXPECT_FLOAT_EQ(p.y, 0) << e->Object().Name();
        EXPECT_LT(std::fabs(p.x), 6) << e->Object().Name();
    }
    h.Tap("UI/Main Menu/Start Button");
    // The press gets a frame of its own before the finger moves from y 700 to 860, so the game
    // sees a drag and not a touch that begins at 860.
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
    EXPECT_TRUE(h.RunUntil([] { return MonoBallController::Default->IsCharged(); }, 200));
    EXPECT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600));
    EXPECT_TRUE(LayerDefault::Default->Playing());
}

TEST(LevelObjects, PatrolsSweepTheWidthOfThePitchAndWaitAtBothSides) {
    GameHarness h(std::filesystem::path(), 4);
    ASSERT_TRUE(h.Start()) << h.error();
    std::vector<MonoPathFollower*> patrols = All<MonoPathFollower>(h);
    ASSERT_EQ(patrols.size(), 2u);
    // The extremes start beyond the 5.5 limit asserted below, so the first frame replaces both of
    // them.
    std::vector<float> minX(2, 100), maxX(2, -100);
    std::vector<int> waits(2, 0);
    // 840 frames, which is 14 seconds at 60 frames a second, enough for both sides to be reached
    // and waited at.
    for (int frame = 0; frame < 60 * 14; ++frame) {
        h.Frame();
        for (size_t i = 0; i < 2; ++i) {
            const Vec3 p = patrols[i]->GetTransform().Position();
            ASSERT_LT(std::fabs(p.x), 5.5f);
            ASSERT_NEAR(p.y, 0, 1e-4);
            minX[i] = std::min(minX[i], p.x);
            maxX[i] = std::max(maxX[i], p.x);
            waits[i] += patrols[i]->waiting ? 1 : 0;
        }
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(minX[i], -4.9f) << i;
        EXPECT_GT(maxX[i], 4.9f) << i;
        EXPECT_GT(waits[i], 60) << "stood at the ends";
        MonoEnemyController* guard = patrols[i]->enemyController.Get();
        ASSERT_TRUE(guard);
        EXPECT_FALSE(guard->lookAtBall);
        EXPECT_NEAR(Vec3::Distance(guard->rigidbody->Position(), patrols[i]->GetTransform().Position()), 0, 0.2f)
            << "the body goes where the patrol walks";
    }
}
