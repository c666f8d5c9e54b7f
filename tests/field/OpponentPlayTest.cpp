// Opponents, walls and charge pick-ups in a real game: the first level with extra
// objects dropped onto its pitch, played with the finger.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/data/SceneFile.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

Json V(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// An opponent as the level tool writes one; `path` is its path inside the loaded file.
Json EnemyJson(const std::string& name, Vec3 position, float radius, float yaw = 180, const std::string& path = "") {
    const std::string p = path.empty() ? name : path;
    return {{"name", name}, {"position", V(position)}, {"rotation", V({0, yaw, 0})}, {"layer", "Enemy"},
            {"template", "characters/enemy.json"},
            {"components",
             Json::array({{{"type", "RigidBody"}, {"mass", 70}, {"isKinematic", true}, {"useGravity", false},
                           {"freezeRotationX", true}, {"freezeRotationZ", true}},
                          {{"type", "CapsuleCollider"}, {"center", V({0, 0.9f, 0})}, {"radius", 0.35}, {"height", 1.8}},
                          {{"type", "Ragdoll"}},
                          {{"type", "MonoEnemyController"}, {"rigidbody", p}, {"ragdoll", p}, {"animationPlayer", p + "/Rig"},
                           {"activateRadius", radius}}})}};
}

Json WallJson(const std::string& name, Vec3 position, int count) {
    Json members = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string member = "Wall Enemy " + std::to_string(i + 1);
        members.push_back(EnemyJson(member, {(i - (count - 1) / 2.0f) * 0.9f, 0, 0}, 0, 180, name + "/" + member));
    }
    return {{"name", name}, {"position", V(position)}, {"components", Json::array({{{"type", "MonoWall"}}})},
            {"children", members}};
}

Json PickupJson(const std::string& name, Vec3 position) {
    return {{"name", name}, {"position", V(position)}, {"layer", "Trigger"},
            {"components", Json::array({{{"type", "SphereCollider"}, {"radius", 0.8}, {"isTrigger", true}},
                                        {{"type", "MonoItemBallCharge"}, {"particlesOnTake", name + "/Burst"}}})},
            {"children", Json::array({{{"name", "Burst"}, {"components", Json::array({{{"type", "ParticleSystem"},
                                                                                    {"playOnEnable", false}}})}}})}};
}

SceneObject* Spawn(GameHarness& h, const Json& object) {
    SceneObject* level = h.scene().FindByPath("Level Holder/Level");
    EXPECT_TRUE(level);
    if (!level) return nullptr;
    LoadResult r = SceneFile::LoadJson(h.scene(), Json{{"objects", Json::array({object})}}, "test objects",
                                       &level->GetTransform());
    EXPECT_TRUE(r) << r.error;
    h.scene().RunPendingCreates();
    return r ? r.roots[0] : nullptr;
}

MonoEnemyController* SpawnEnemy(GameHarness& h, const std::string& name, Vec3 position, float radius, float yaw = 180) {
    SceneObject* o = Spawn(h, EnemyJson(name, position, radius, yaw));
    return o ? o->GetComponent<MonoEnemyController>() : nullptr;
}

Vec3 BallPosition() { return MonoBallController::Default->GetTransform().Position(); }

// Starts the run and holds the finger dragged straight up, so the player runs forward.
void StartRunning(GameHarness& h) {
    h.Tap("UI/Main Menu/Start Button");
    ASSERT_TRUE(LayerDefault::Default->Playing());
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
}

// Runs to the first team-mate and aims; then records the ball's flight after release.
std::vector<Vec3> FlyFirstPass(GameHarness& h, bool& arrived) {
    std::vector<Vec3> flight;
    arrived = false;
    if (!h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600)) return flight;
    // The first level's tutorial pauses the first aim; a release is seen only after it.
    h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400);
    h.Release();
    h.Frame();
    MonoPlayerController* receiver = MonoPlayerController::ballTransitionInfo
                                         ? MonoPlayerController::ballTransitionInfo->assignNewController.Get()
                                         : nullptr;
    for (int i = 0; i < 300 && receiver && MonoPlayerController::Current() != receiver; ++i) {
        flight.push_back(BallPosition());
        h.Frame();
    }
    arrived = receiver && MonoPlayerController::Current() == receiver;
    return flight;
}

// Where the first pass of level 1 flies, recorded from a run without extra objects.
Vec3 MidFlightPoint() {
    static Vec3 point;
    static bool known = false;
    if (known) return point;
    GameHarness h(std::filesystem::path(), 0);
    EXPECT_TRUE(h.Start()) << h.error();
    StartRunning(h);
    bool arrived = false;
    std::vector<Vec3> flight = FlyFirstPass(h, arrived);
    EXPECT_TRUE(arrived);
    EXPECT_GT(flight.size(), 6u);
    if (flight.empty()) return {};
    point = flight[flight.size() / 2];
    known = true;
    return point;
}

} // namespace

TEST(OpponentPlay, RunningIntoAnOpponentFailsTheLevelAndKnocksTheBallAway) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    MonoEnemyController* enemy = SpawnEnemy(h, "Enemy Ahead", {0, 0, 7}, 5);
    ASSERT_TRUE(enemy);
    StartRunning(h);
    ASSERT_TRUE(h.RunUntil([] { return !LayerDefault::Default->Playing(); }, 400)) << "the opponent never reached the ball";
    EXPECT_TRUE(enemy->activated);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    EXPECT_FALSE(MonoBallController::Default->rigidbody->IsKinematic()) << "the ball falls and rolls freely";
    EXPECT_FALSE(MonoPlayerController::ballMoving);
    // Whichever of the ball and the opponent saw the touch first, the ball leaves it
    // backwards (the opponent faces the player).
    EXPECT_LT(MonoBallController::Default->rigidbody->Velocity().z, -1.0f);
}

// The interception itself, on a touch the test hands over: 25 along the opponent's
// facing on top of what the ball had.
TEST(OpponentPlay, TheKickAddsTwentyFiveAlongTheFacingToTheBallsVelocity) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    MonoEnemyController* enemy = SpawnEnemy(h, "Enemy Side", {4, 0, 6}, 0, 90);
    ASSERT_TRUE(enemy);
    h.Tap("UI/Main Menu/Start Button");
    MonoBallController& ball = *MonoBallController::Default;
    ball.ResetOnGameEnd();
    ball.rigidbody->SetVelocity({1, 0, 2});
    const Vec3 facing = enemy->GetTransform().Forward();
    Contact touch;
    touch.other = &ball.Object();
    touch.otherBody = ball.rigidbody.Get();
    enemy->OnContactBegin(touch);
    const Vec3 v = ball.rigidbody->Velocity();
    EXPECT_NEAR(v.x, 1 + facing.x * 25, 1e-3);
    EXPECT_NEAR(v.y, facing.y * 25, 1e-3);
    EXPECT_NEAR(v.z, 2 + facing.z * 25, 1e-3);
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    EXPECT_FALSE(LayerDefault::Default->Playing());
    EXPECT_EQ(enemy->animationPlayer->CurrentClipName(), "kick");

    ball.rigidbody->SetVelocity({0, 0, 0});
    enemy->OnContactBegin(touch);
    EXPECT_EQ(ball.rigidbody->Velocity(), Vec3(0, 0, 0)) << "a level already over is not failed twice";
}

TEST(OpponentPlay, AnOpponentActivatesWithTheBallExactlyAtItsRadius) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    struct Case {
        const char* name;
        float radiusStep; // how the radius relates to the measured distance
        bool activates;
    };
    const Case cases[] = {{"At", 0, true}, {"Just Outside", -1, false}};
    std::vector<MonoEnemyController*> enemies;
    for (int i = 0; i < 2; ++i) {
        MonoEnemyController* e = SpawnEnemy(h, cases[i].name, {-3.0f + 6 * i, 0, 9.3f}, 0);
        ASSERT_TRUE(e);
        const float d = Vec3::Distance(MonoBallController::Default->rigidbody->GetTransform().Position(),
                                       e->rigidbody->GetTransform().Position());
        e->activateRadius = cases[i].radiusStep == 0 ? d : std::nextafter(d, 0.0f);
        enemies.push_back(e);
    }
    h.scene().RunPhysicsStep();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(enemies[i]->activated, cases[i].activates) << cases[i].name;
        EXPECT_EQ(enemies[i]->animationPlayer->CurrentClipName() == "run", cases[i].activates) << cases[i].name;
    }
}

TEST(OpponentPlay, OpponentsTurnToTheBallOnlyWhenItIsAtLeastATenthAwaySideways) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    const Vec3 ball = BallPosition();
    // High above the ball, so that only the sideways offset counts and nothing touches.
    MonoEnemyController* near = SpawnEnemy(h, "Near", ball + Vec3(0.05f, 3, 0), 0, 90);
    MonoEnemyController* off = SpawnEnemy(h, "Off", ball + Vec3(0.3f, 6, 0), 0, 90);
    ASSERT_TRUE(near && off);
    const Quat nearBefore = near->GetTransform().Rotation();
    h.Frames(3);
    EXPECT_TRUE(near->GetTransform().Rotation() == nearBefore) << "closer than 0.1 sideways: no turn";
    const Vec3 facing = off->GetTransform().Forward();
    EXPECT_NEAR(facing.x, -1, 1e-3) << "turned to face the ball on its -x side";
    EXPECT_FALSE(near->activated);
}

TEST(OpponentPlay, RunClipSpeedFollowsTheMultiplierOnlyWhileRunning) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    MonoEnemyController* e = SpawnEnemy(h, "Fast", {4, 0, 20}, 0);
    ASSERT_TRUE(e);
    e->speedMultiplier = 2;
    e->scaleAnimRunSpeedByMultiplier = true;
    AnimationPlayer& anim = *e->animationPlayer;
    LayerDefault& manager = *LayerDefault::Default;

    manager.SetAnimSpeedGlobal(0.5f);
    EXPECT_FLOAT_EQ(anim.Speed(), 0.5f) << "idle: the global speed alone";
    e->activateRadius = 100;
    h.scene().RunPhysicsStep();
    ASSERT_TRUE(e->activated);
    EXPECT_FLOAT_EQ(anim.Speed(), 1.0f) << "running: multiplier times global";
    manager.SetAnimSpeedGlobal(1);
    EXPECT_FLOAT_EQ(anim.Speed(), 2.0f);
    e->scaleAnimRunSpeedByMultiplier = false;
    e->UpdateAnimationSpeed();
    EXPECT_FLOAT_EQ(anim.Speed(), 1.0f);
    e->ResetOnGameEnd();
    EXPECT_FALSE(e->activated);
    EXPECT_EQ(anim.CurrentClipName(), e->animIdle);
}

TEST(OpponentPlay, AChargedPassKnocksDownALoneOpponentAndTheChargeLastsOneFlight) {
    const Vec3 mid = MidFlightPoint();
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    ASSERT_TRUE(Spawn(h, PickupJson("Charge", {0, 0.6f, 2.5f})));
    MonoEnemyController* enemy = SpawnEnemy(h, "In The Way", {mid.x, 0, mid.z}, 0);
    ASSERT_TRUE(enemy);
    enemy->lookAtBall = false;
    StartRunning(h);
    ASSERT_TRUE(h.RunUntil([] { return MonoBallController::Default->IsCharged(); }, 200)) << "never took the charge";
    EXPECT_TRUE(MonoBallController::Default->BallCanBeIntercepted()) << "a carried ball can still be intercepted";
    bool arrived = false;
    FlyFirstPass(h, arrived);
    EXPECT_TRUE(arrived) << "the charged ball flew through the opponent";
    EXPECT_TRUE(LayerDefault::Default->Playing());
    EXPECT_TRUE(enemy->IsRagdolled());
    EXPECT_EQ(DataGameMain::Default->Scores, 500);
    EXPECT_TRUE(MonoBallController::Default->particlesOnHit->IsEmitting() ||
                MonoBallController::Default->particlesOnHit->IsAlive());
    EXPECT_FALSE(MonoBallController::Default->IsCharged()) << "the charge is spent by the flight it protected";
}

TEST(OpponentPlay, AChargedPassBlowsUpAWallOnce) {
    const Vec3 mid = MidFlightPoint();
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    ASSERT_TRUE(Spawn(h, PickupJson("Charge", {0, 0.6f, 2.5f})));
    SceneObject* wallObject = Spawn(h, WallJson("Wall", {mid.x, 0, mid.z}, 3));
    ASSERT_TRUE(wallObject);
    MonoWall& wall = *wallObject->GetComponent<MonoWall>();
    ASSERT_EQ(wall.enemies.size(), 3u);
    for (auto& e : wall.enemies) {
        EXPECT_FALSE(e->lookAtBall);
        EXPECT_EQ(e->wall.Get(), &wall);
    }
    StartRunning(h);
    bool arrived = false;
    FlyFirstPass(h, arrived);
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(LayerDefault::Default->Playing());
    EXPECT_TRUE(wall.blowed);
    for (auto& e : wall.enemies) EXPECT_TRUE(e->IsRagdolled()) << e->Object().Name();
    EXPECT_EQ(DataGameMain::Default->Scores, 1500);
    wall.BlowUpWall(mid, {});
    EXPECT_EQ(DataGameMain::Default->Scores, 1500) << "a blown wall scores nothing more";
}

TEST(OpponentPlay, WallPushFallsOffWithDistanceFromTheImpact) {
    const struct {
        float distance, strength;
    } cases[] = {{0, 30}, {5, 20}, {10, 10}, {20, 10}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(MonoWall::StrengthAt(c.distance, 30, 10), c.strength) << c.distance;
}
