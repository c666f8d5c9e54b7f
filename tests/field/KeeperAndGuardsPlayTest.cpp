// Two shipped levels played by the autopilot with the finger: a goalkeeper slides with
// the ball by its share of every sideways move and is beaten by a bent shot, and a
// charged shot knocks down the lone guards standing in the goal mouth.
#include <gtest/gtest.h>

#include <cmath>

#include "app/autopilot/Autopilot.h"
#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/TransformConstraint.h"
#include "flow/DataGameMain.h"
#include "flow/MonoUI.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Plays the level with the autopilot, calling `watch` after every frame; the end state.
template <class Fn>
MonoUI::State Autoplay(GameHarness& h, Fn watch) {
    App::Autopilot pilot;
    for (int i = 0; i < 20000; ++i) {
        h.game().RunFrame(GameHarness::kFrame, pilot.Next(h.scene()));
        watch();
        const MonoUI::State s = MonoUI::Default->CurState();
        if (s == MonoUI::State::Win || s == MonoUI::State::Failed) return s;
    }
    return MonoUI::Default->CurState();
}

} // namespace

TEST(Keeper, SlidesWithTheBallByItsShareAndABentShotBeatsIt) {
    struct Case {
        int level;
        float follow;
    };
    for (const Case& c : {Case{13, 0.5f}, Case{15, 0.6f}, Case{19, 0.65f}}) {
        GameHarness h({}, c.level);
        ASSERT_TRUE(h.Start()) << h.error();
        SceneObject* keeper = h.scene().FindByPath("Level Holder/Level/Keeper 1");
        ASSERT_NE(keeper, nullptr) << c.level;
        ASSERT_EQ(keeper->GetComponent<TransformConstraint>()->constraints.at(0).multiplier, c.follow);
        MonoEnemyController* guard = keeper->GetTransform().Child(0)->Object().GetComponent<MonoEnemyController>();
        ASSERT_NE(guard, nullptr);
        const SceneObject& watch = *h.scene().FindByPath("Level Holder/Level/Ball Watch");
        float widest = 0, worst = 0;
        const MonoUI::State end = Autoplay(h, [&] {
            // The constraint runs before the watch moves within a frame: it is at most a
            // frame behind the ball, and exactly its share of where the watch stood.
            const float ballX = watch.GetTransform().Position().x;
            const float keeperX = guard->GetTransform().Position().x;
            if (!guard->IsRagdolled()) worst = std::max(worst, std::fabs(keeperX - c.follow * ballX) - 0.25f);
            widest = std::max(widest, std::fabs(keeperX));
        });
        EXPECT_EQ(end, MonoUI::State::Win) << "level " << c.level;
        EXPECT_LE(worst, 0.0f) << "level " << c.level << ": the keeper strayed from its share of the ball's x";
        EXPECT_GT(widest, 0.5f) << "level " << c.level << ": the keeper never moved";
        EXPECT_FALSE(guard->activated) << "a keeper stands: it never runs";
    }
}

TEST(Guards, AChargedShotKnocksTheLoneGuardsInItsWayDown) {
    GameHarness h({}, 12);
    ASSERT_TRUE(h.Start()) << h.error();
    std::vector<MonoEnemyController*> guards;
    for (MonoEnemyController* e : h.scene().FindAll<MonoEnemyController>())
        if (!e->wall && e->activateRadius == 0 && e->GetTransform().Position().z > 75) guards.push_back(e);
    ASSERT_EQ(guards.size(), 3u);
    bool shotWasCharged = false;
    const MonoUI::State end = Autoplay(h, [&] {
        shotWasCharged |= MonoBallController::Default->IsCharged() && MonoBallController::Default->moving &&
                          MonoBallController::Default->GetTransform().Position().z > 70;
    });
    EXPECT_EQ(end, MonoUI::State::Win);
    EXPECT_TRUE(shotWasCharged);
    int down = 0;
    for (MonoEnemyController* g : guards) down += g->IsRagdolled() ? 1 : 0;
    EXPECT_GE(down, 1) << "the charged shot knocked no guard down";
    EXPECT_EQ(DataGameMain::Default->Scores, 500 * down) << "500 for each guard knocked down, nothing else";
}
