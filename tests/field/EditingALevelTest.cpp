// A shipped level opened for editing, as the editor opens it: built without play's
// animation list, nothing of play moving from frame to frame, a goalkeeper following
// its dragged watch point the constraint's way (and the last-seen value kept for the
// level file), a patrol snapping back onto its path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/MonoEnemyController.h"
#include "field/MonoPathFollower.h"
#include "field/TransformConstraint.h"
#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/data/SceneWriter.h"
#include "platform/path/BezierPath.h"
#include "platform/render/DebugDraw.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

constexpr int kKeeperLevel = 13; // a goalkeeper that follows the ball's x, and a patrol

struct Editing {
    Editing() { Application::SetEditor(true); }
    ~Editing() { Application::SetEditor(false); }
};

// The first object named `name` in a written scene, depth first.
const Json* Written(const Json& objects, const std::string& name) {
    for (const Json& o : objects) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (const Json* found = Written(o["children"], name)) return found;
    }
    return nullptr;
}

} // namespace

TEST(EditingALevel, NothingOfPlayMovesAndTheLevelKeepsItselfTogether) {
    Editing editing;
    GameHarness h({}, kKeeperLevel);
    ASSERT_TRUE(h.Start()) << h.error();
    Scene& scene = h.scene();
    EXPECT_TRUE(LayerDefault::Default->animationPlayers.empty()) << "a level built for editing";

    scene.RunEditFrame(); // patrols snap onto their paths
    const std::string settled = h.game().Summary().stateHash;
    const double clock = Time().time;
    for (int i = 0; i < 120; ++i) scene.RunEditFrame();
    EXPECT_EQ(h.game().Summary().stateHash, settled) << "something of play ran while editing";
    EXPECT_EQ(Time().time, clock);

    // The drawing of the real level: the first player's marker and one ring per opponent.
    int arrows = 0, rings = 0;
    for (const DebugShape& s : DebugDraw::Shapes()) {
        arrows += s.kind == DebugShape::Kind::Arrow;
        rings += s.kind == DebugShape::Kind::Circle && s.color == Color{1, 0, 0};
    }
    EXPECT_GE(arrows, 1);
    EXPECT_EQ(rings, static_cast<int>(scene.FindAll<MonoEnemyController>().size()));

    // The goalkeeper follows half of its watch point's sideways moves, back and forth;
    // the watch point stays where it was put (what moves it in play does not run).
    SceneObject* keeper = scene.FindByPath("Level Holder/Level/Keeper 1");
    SceneObject* watch = scene.FindByPath("Level Holder/Level/Ball Watch");
    ASSERT_TRUE(keeper && watch);
    auto& constraint = *keeper->GetComponent<TransformConstraint>();
    ASSERT_FLOAT_EQ(constraint.constraints.at(0).multiplier, 0.5f);
    const float keeperX = keeper->GetTransform().Position().x;
    const Vec3 watchAt = watch->GetTransform().Position();
    for (const float dragX : {3.0f, -1.0f, 0.0f}) {
        watch->GetTransform().SetPosition(watchAt + Vec3{dragX, 0, 0});
        scene.RunEditFrame();
        scene.RunEditFrame();
        EXPECT_NEAR(keeper->GetTransform().Position().x, keeperX + 0.5f * dragX, 1e-4f) << dragX;
        EXPECT_EQ(watch->GetTransform().Position(), watchAt + Vec3(dragX, 0, 0));
        EXPECT_FLOAT_EQ(constraint.constraints[0].prevValueFrom, watchAt.x + dragX);
    }
    // The last-seen value goes into the level file, so play starts from it.
    watch->GetTransform().SetPosition(watchAt + Vec3{2, 0, 0});
    scene.RunEditFrame();
    const SceneWriteResult file = SceneWriter::Write({scene.FindByPath("Level Holder/Level")});
    ASSERT_TRUE(file) << file.error;
    const Json text = Json::parse(SceneWriter::Text(file.file));
    const Json* written = Written(text["objects"], "Keeper 1");
    ASSERT_TRUE(written);
    const Json& c = (*written)["components"][0];
    ASSERT_EQ(c["type"], "TransformConstraint");
    EXPECT_FLOAT_EQ(c["constraints"][0]["prevValueFrom"].get<float>(), watchAt.x + 2);

    // A patrol pushed off its path is back on it at the distance it had travelled.
    std::vector<MonoPathFollower*> followers = scene.FindAll<MonoPathFollower>();
    ASSERT_FALSE(followers.empty());
    MonoPathFollower& patrol = *followers[0];
    const float travelled = patrol.distanceTravelled;
    const Vec3 onPath = patrol.pathSource->PointAtDistance(patrol.DistanceTravelledWithOffset(), patrol.endOfPathMode);
    EXPECT_LT(Vec3::Distance(patrol.GetTransform().Position(), onPath), 1e-4f);
    patrol.GetTransform().SetPosition(onPath + Vec3{4, 0, -3});
    scene.RunEditFrame();
    EXPECT_LT(Vec3::Distance(patrol.GetTransform().Position(), onPath), 1e-4f);
    EXPECT_EQ(patrol.distanceTravelled, travelled);
    EXPECT_FALSE(patrol.waiting) << "no end is met while editing";
}

// Play builds the same level with every animation player listed for the global speed.
TEST(EditingALevel, PlayListsTheAnimationPlayers) {
    GameHarness h({}, kKeeperLevel);
    ASSERT_TRUE(h.Start()) << h.error();
    EXPECT_FALSE(LayerDefault::Default->animationPlayers.empty());
}
