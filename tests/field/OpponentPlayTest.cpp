// Opponents, walls and charge pick-ups in a real game: the first level with extra
// objects dropped onto its pitch, played with the finger.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/data/SceneFile.h"
#include "platform/physics/Ragdoll.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Puts opponents, walls and charge pick-ups built as JSON into a running game and checks how ball,
// opponents and score react. Spawn loads an object under the level and runs its creation; the
// tests then play by finger, run physics steps or hand over a contact directly. Where an object
// must stand in the way of a pass, its place comes from a recording run made before the test
// builds its own harness. Ball, manager and score are reached through Default pointers, so the
// harness has to be started first. The last test plays shipped levels with nothing added.
Json V(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// An opponent as the level tool writes one; `path` is its path inside the loaded file.
Json EnemyJson(const std::string& name, Vec3 position, float radius, float yaw = 180, const std::string& path = "") {
    // The component references below are paths from the root of the loaded JSON. A root object's
    // path is its own name, so an empty path falls back to that; a wall member has to pass
    // "Wall/Wall Enemy 1" or its references would not name it.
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

// Builds a wall whose members stand 0.9 apart and centred on its position. The MonoWall entry
// names no members: the wall collects them from its children when it is created.
Json WallJson(const std::string& name, Vec3 position, int count) {
    Json members = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string member = "Wall Enemy " + std::to_string(i + 1);
        // For a count of 3 the factors are -1, 0 and 1, giving x offsets of -0.9, 0 and 0.9; for a
        // count of 2 they are -0.45 and 0.45.
        members.push_back(EnemyJson(member, {(i - (count - 1) / 2.0f) * 0.9f, 0, 0}, 0, 180, name + "/" + member));
    }
    return {{"name", name}, {"position", V(position)}, {"components", Json::array({{{"type", "MonoWall"}}})},
            {"children", members}};
}

// The burst is referred to as name + "/Burst", so this object has to be loaded as a root. Its
// particle system does not play on enable, which keeps it quiet until something starts it.
Json PickupJson(const std::string& name, Vec3 position) {
    return {{"name", name}, {"position", V(position)}, {"layer", "Trigger"},
            {"components", Json::array({{{"type", "SphereCollider"}, {"radius", 0.8}, {"isTrigger", true}},
                                        {{"type", "MonoItemBallCharge"}, {"particlesOnTake", name + "/Burst"}}})},
            {"children", Json::array({{{"name", "Burst"}, {"components", Json::array({{{"type", "ParticleSystem"},
                                                                                    {"playOnEnable", false}}})}}})}};
}

// Returns the created object, or null after recording a test failure when the level is absent or
// the JSON does not load. Callers check for null before going on.
SceneObject* Spawn(GameHarness& h, const Json& object) {
    SceneObject* level = h.scene().FindByPath("Level Holder/Level");
    EXPECT_TRUE(level);
    if (!level) return nullptr;
    // The object is wrapped as the single entry of "objects", which is why the result is read from
    // roots[0].
    LoadResult r = SceneFile::LoadJson(h.scene(), Json{{"objects", Json::array({object})}}, "test objects",
                                       &level->GetTransform());
    EXPECT_TRUE(r) << r.error;
    // Creation is run here instead of being left to a later frame, so a test can read what it sets
    // up, such as a wall's list of enemies, as soon as Spawn returns.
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
    // The press is given its own frame so that the later move counts as a drag from this point;
    // the finger is never lifted here, so the player keeps running until the caller releases it.
    h.Press({540, 700});
    h.Frame();
    h.MoveTo({540, 860});
}

// Runs to the first team-mate and aims; then records the ball's flight after release.
std::vector<Vec3> FlyFirstPass(GameHarness& h, bool& arrived) {
    // Stays empty, with `arrived` false, if the carrier does not start aiming within 600 frames.
    // Callers must therefore check `arrived` or the size before using the samples.
    std::vector<Vec3> flight;
    arrived = false;
    if (!h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600)) return flight;
    // The first level's tutorial pauses the first aim; a release is seen only after it.
    h.RunUntil([] { return !LayerDefault::Default->Pause(); }, 400);
    h.Release();
    h.Frame();
    // The receiver is read after the frame that handles the release, because the pass sets up its
    // transition info there. Without a transition the pointer is null, the loop below is skipped
    // and the pass counts as not arrived.
    MonoPlayerController* receiver = MonoPlayerController::ballTransitionInfo
                                         ? MonoPlayerController::ballTransitionInfo->assignNewController.Get()
                                         : nullptr;
    // A position is stored before each frame is run, so the samples cover the flight up to the
    // frame in which the receiver becomes the current player. The limit of 300 frames ends a pass
    // that was stopped on its way.
    for (int i = 0; i < 300 && receiver && MonoPlayerController::Current() != receiver; ++i) {
        flight.push_back(BallPosition());
        h.Frame();
    }
    // Tested again because the loop also ends on the frame limit, which must not pass for an
    // arrival.
    arrived = receiver && MonoPlayerController::Current() == receiver;
    return flight;
}

// Where the first pass of level 1 flies, recorded from a run without extra objects.
Vec3 MidFlightPoint() {
    // The point is recorded once per process and reused by later tests. Callers ask for it before
    // building their own harness, so that the recording game is gone by the time theirs sets the
    // Default pointers. An empty flight leaves `known` false, and the next caller records again.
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
    // The middle sample by count: of 40 samples this is index 20. An opponent placed there meets
    // the ball well away from both passer and receiver.
    point = flight[flight.size() / 2];
    known = true;
    return point;
}

// The first level two frames in; on the pitch already when `play`.
void StartFirstLevel(GameHarness& h, bool play) {
    // A fatal assertion leaves just this helper, not the test that called it, so the callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    if (play) h.Tap("UI/Main Menu/Start Button");
}

} // namespace

TEST(OpponentPlay, RunningIntoAnOpponentFailsTheLevelAndKnocksTheBallAway) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    // Stands on the line of the run at z 7 and faces back toward the player. With a radius of 5 it
    // waits idle until the ball comes near, so the test covers activation as well as the touch.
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
    // A radius of 0 keeps this opponent from activating, and it stands off to the side, so the one
    // touch in this test is the one made by hand below.
    MonoEnemyController* enemy = SpawnEnemy(h, "Enemy Side", {4, 0, 6}, 0, 90);
    ASSERT_TRUE(enemy);
    h.Tap("UI/Main Menu/Start Button");
    MonoBallController& ball = *MonoBallController::Default;
    ball.ResetOnGameEnd();
    // A known velocity that is not zero shows that the kick adds to the ball's motion and does not
    // replace it. With a facing of (1, 0, 0), for example, (1, 0, 2) would become (26, 0, 2).
    ball.rigidbody->SetVelocity({1, 0, 2});
    const Vec3 facing = enemy->GetTransform().Forward();
    // The contact carries just the ball's object and its body, and no physics step runs before the
    // velocity is read, so the solver cannot add a bounce to the sum.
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

    // The velocity is cleared before the second touch, so that any further push would show up as a
    // value other than zero.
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
        // 0 takes the measured distance itself as the radius; any other value takes the next
        // smaller float.
        float radiusStep; // how the radius relates to the measured distance
        bool activates;
    };
    const Case cases[] = {{"At", 0, true}, {"Just Outside", -1, false}};
    std::vector<MonoEnemyController*> enemies;
    for (int i = 0; i < 2; ++i) {
        // Created with radius 0 so that it cannot activate before the distance has been measured
        // and the real radius set.
        MonoEnemyController* e = SpawnEnemy(h, cases[i].name, {-3.0f + 6 * i, 0, 9.3f}, 0);
        ASSERT_TRUE(e);
        const float d = Vec3::Distance(MonoBallController::Default->rigidbody->GetTransform().Position(),
                                       e->rigidbody->GetTransform().Position());
        // The comparison is meant to include equality, and one float step is the tightest way to
        // show it: a distance of exactly 8 would give a radius of about 7.9999995, and that
        // opponent must stay idle.
        e->activateRadius = cases[i].radiusStep == 0 ? d : std::nextafter(d, 0.0f);
        enemies.push_back(e);
    }
    // A single step is run, so the decision is made on the distances just measured, before
    // anything has had time to move away from them.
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
    // Compared for exact equality later: an opponent that does not turn must keep its rotation
    // untouched, not merely end up close to it.
    const Quat nearBefore = near->GetTransform().Rotation();
    h.Frames(3);
    EXPECT_TRUE(near->GetTransform().Rotation() == nearBefore) << "closer than 0.1 sideways: no turn";
    const Vec3 facing = off->GetTransform().Forward();
    // The height difference must not count. The ball is 0.3 to the side and 6 below, so a
    // direction that kept the height would have an x of only about -0.05 instead of -1.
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
    // With a multiplier of 2 and a global speed of 0.5 the three possible results differ: 0.5 for
    // the global speed alone, 2 for the multiplier alone and 1 for their product.
    e->speedMultiplier = 2;
    e->scaleAnimRunSpeedByMultiplier = true;
    AnimationPlayer& anim = *e->animationPlayer;
    LayerDefault& manager = *LayerDefault::Default;

    manager.SetAnimSpeedGlobal(0.5f);
    EXPECT_FLOAT_EQ(anim.Speed(), 0.5f) << "idle: the global speed alone";
    // Widening the radius to 100 takes in the ball, and activation happens in the physics step
    // that follows, not when the field is set.
    e->activateRadius = 100;
    h.scene().RunPhysicsStep();
    ASSERT_TRUE(e->activated);
    EXPECT_FLOAT_EQ(anim.Speed(), 1.0f) << "running: multiplier times global";
    // No step or frame runs between this call and the check, so a change of the global speed has
    // to reach a running opponent at once.
    manager.SetAnimSpeedGlobal(1);
    EXPECT_FLOAT_EQ(anim.Speed(), 2.0f);
    e->scaleAnimRunSpeedByMultiplier = false;
    // The flag is a plain field and setting it recomputes nothing, so the new speed has to be
    // asked for explicitly.
    e->UpdateAnimationSpeed();
    EXPECT_FLOAT_EQ(anim.Speed(), 1.0f);
    e->ResetOnGameEnd();
    EXPECT_FALSE(e->activated);
    EXPECT_EQ(anim.CurrentClipName(), e->animIdle);
}

TEST(OpponentPlay, AChargedPassKnocksDownALoneOpponentAndTheChargeLastsOneFlight) {
    // Taken before the harness below is built, since the first call runs a whole game of its own.
    const Vec3 mid = MidFlightPoint();
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    ASSERT_TRUE(Spawn(h, PickupJson("Charge", {0, 0.6f, 2.5f})));
    // Placed under the recorded flight point but with y 0, so that it stands on the pitch and its
    // body reaches up into the ball's way.
    MonoEnemyController* enemy = SpawnEnemy(h, "In The Way", {mid.x, 0, mid.z}, 0);
    ASSERT_TRUE(enemy);
    // Keeps it from turning after the ball while the player runs up, so it still stands as placed
    // when the pass comes.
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
    // Both states are accepted because the burst may have stopped emitting by the time the
    // receiver has the ball, while its particles are still in the air.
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
    // On creation the wall stops its members from turning to the ball, which keeps the row facing
    // one way, and gives each a link back to itself. A touch on one member can then bring down the
    // whole wall.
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
    // Three members at 500 each. The ball need not touch them all: the score follows the members
    // knocked down.
    EXPECT_EQ(DataGameMain::Default->Scores, 1500);
    wall.BlowUpWall(mid, {});
    EXPECT_EQ(DataGameMain::Default->Scores, 1500) << "a blown wall scores nothing more";
}

TEST(OpponentPlay, WallPushFallsOffWithDistanceFromTheImpact) {
    // The values fall in a straight line from 30 at the impact to 10 at a distance of 10: at 5
    // that is 30 - 2 * 5 = 20. Beyond that the strength is held at 10, where the same line would
    // give -10 at a distance of 20.
    const struct {
        float distance, strength;
    } cases[] = {{0, 30}, {5, 20}, {10, 10}, {20, 10}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(MonoWall::StrengthAt(c.distance, 30, 10), c.strength) << c.distance;
}

// Opponents the ball has left more than enemyDisableDistance behind switch off in the
// step that sees it; one just inside the distance runs on.
TEST(OpponentPlay, AnOpponentLeftTooFarBehindSwitchesOff) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(h, true));
    const Vec3 ball = BallPosition();
    const float behind = DataGameMain::Default->enemyDisableDistance;
    const struct {
        const char* name;
        float z; // the opponent's z against the ball's
        bool stays;
    } cases[] = {{"Just Beyond", ball.z - behind - 0.05f, false},
                 {"Just Inside", ball.z - behind + 0.05f, true},
                 {"Ahead", ball.z + 3, true}};
    std::vector<MonoEnemyController*> enemies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The radius of 100 takes in the ball for all three, and x positions of -5, 0 and 5 keep
        // them clear of one another.
        MonoEnemyController* e = SpawnEnemy(h, cases[i].name, {-5.0f + 5 * static_cast<float>(i), 0, cases[i].z}, 100, 0);
        ASSERT_TRUE(e);
        e->lookAtBall = false;
        enemies.push_back(e);
    }
    h.scene().RunPhysicsStep();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Holds for the one switched off too: it activates in the same step that then finds it too
        // far behind, so being activated does not mean that an opponent is still in play.
        EXPECT_TRUE(enemies[i]->activated) << cases[i].name;
        EXPECT_EQ(enemies[i]->Object().ActiveSelf(), cases[i].stays) << cases[i].name;
    }
}

// The tutorial's pause holds the team, not the opponents.
TEST(OpponentPlay, OpponentsRunOnWhileTheGameIsPaused) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(h, true));
    MonoEnemyController* e = SpawnEnemy(h, "Chaser", {4, 0, 20}, 100);
    ASSERT_TRUE(e);
    LayerDefault::Default->SetPause(true);
    const float z = e->GetTransform().Position().z;
    // Steps are run directly, without frames or finger input. Ten of them make 0.2 seconds, in
    // which the opponent must cover more than 0.1.
    for (int i = 0; i < 10; ++i) h.scene().RunPhysicsStep();
    EXPECT_TRUE(e->activated);
    EXPECT_EQ(e->animationPlayer->CurrentClipName(), "run");
    EXPECT_LT(e->GetTransform().Position().z, z - 0.1f) << "ran toward the ball (it faces -z)";
}

// Knocked down, the whole body goes to the Ragdoll layer and the animation lets go;
// handed back, it is an Enemy again.
TEST(OpponentPlay, TheRagdollMovesTheWholeBodyBetweenTheEnemyAndRagdollLayers) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(h, false));
    MonoEnemyController* e = SpawnEnemy(h, "Faller", {4, 0, 20}, 0);
    ASSERT_TRUE(e);
    std::vector<SceneObject*> body{&e->Object()};
    // The list grows while it is walked, which gathers the whole tree level by level. The index is
    // needed here: push_back can move the storage and would invalidate an iterator or a
    // range-based loop over it.
    for (size_t i = 0; i < body.size(); ++i)
        for (Transform* child : body[i]->GetTransform().Children()) body.push_back(&child->Object());
    ASSERT_GT(body.size(), 3u) << "the opponent and its rig's bones";
    // Returns an assertion result and not a bool, so that a failure names the first object found
    // on a wrong layer.
    auto layersAre = [&](int layer) {
        for (SceneObject* o : body)
            if (o->Layer() != layer) return ::testing::AssertionFailure() << o->Path() << " is on layer " << o->Layer();
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(layersAre(DataGameMain::LayerEnemy));
    e->ragdoll->Enable(true, false);
    EXPECT_TRUE(layersAre(DataGameMain::LayerRagdoll));
    // The opponent's own root body stays kinematic and without gravity even while it is knocked
    // down, so the root does not fall along with the bones.
    EXPECT_TRUE(e->rigidbody->IsKinematic());
    EXPECT_FALSE(e->rigidbody->UseGravity());
    EXPECT_FALSE(e->animationPlayer->Enabled());
    // Here true gives the body back to the Enemy layer, whereas true in the Enable call above
    // knocks it down; the two arguments must not be read alike.
    e->HandleRagdollEnable(true);
    EXPECT_TRUE(layersAre(DataGameMain::LayerEnemy));
}

// A blow-up throws each member away from the impact and adds the ball's own push to
// every one of them: two walls alike, one blown with an upward push and one without.
TEST(OpponentPlay, ABlownWallThrowsEachMemberAwayFromTheImpactPlusTheBallsPush) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(h, false));
    // The walls stand 40 apart, so the bodies thrown from one cannot disturb the other, and the
    // push is the one thing in which the two blow-ups differ.
    struct Blown {
        Vec3 centre, push;
        MonoWall* wall = nullptr;
        std::vector<Vec3> torsoStart;
    } walls[] = {{{-20, 0, 30}, {0, 0, 0}, nullptr, {}}, {{20, 0, 30}, {0, 12, 0}, nullptr, {}}};
    for (Blown& b : walls) {
        SceneObject* o = Spawn(h, WallJson(b.push.y > 0 ? "Pushed Wall" : "Wall", b.centre, 3));
        ASSERT_TRUE(o);
        b.wall = o->GetComponent<MonoWall>();
        ASSERT_EQ(b.wall->enemies.size(), 3u);
        // The torso is measured because the root body stays where it is when the ragdoll takes
        // over. The start has to be stored before the blow-up.
        for (auto& e : b.wall->enemies) b.torsoStart.push_back(e->Object().FindDescendant("Torso")->GetTransform().Position());
    }
    for (Blown& b : walls) b.wall->BlowUpWall(b.centre + Vec3(0, 0.9f, -2), b.push); // in front of the middle member
    for (int i = 0; i < 5; ++i) h.scene().RunPhysicsStep();
    auto moved = [](const Blown& b, size_t i) {
        return b.wall->enemies[i]->Object().FindDescendant("Torso")->GetTransform().Position() - b.torsoStart[i];
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(walls[0].wall->enemies[i]->Object().Name());
        ASSERT_TRUE(walls[0].wall->enemies[i]->IsRagdolled() && walls[1].wall->enemies[i]->IsRagdolled());
        const Vec3 plain = moved(walls[0], i), pushed = moved(walls[1], i);
        EXPECT_GT(plain.z, 0.5f) << "thrown away from an impact in front";
        // The member's offset from the centre of its wall, about -0.9, 0 or 0.9. The middle one
        // has no outward side and is left out of the check.
        const float side = walls[0].wall->enemies[i]->GetTransform().Position().x - walls[0].centre.x;
        if (std::fabs(side) > 0.1f) {
            // The product is positive when the torso moved to the side it stood on. With an offset
            // of 0.9 either way, a movement of more than about 0.056 outward is needed.
            EXPECT_GT(plain.x * side, 0.05f) << "the side members fly outward";
        }
        // Subtracting the same member of the plain wall cancels gravity and the throw itself,
        // leaving the part that comes from the push. The push points straight up, so the z
        // movement must stay alike.
        EXPECT_GT(pushed.y - plain.y, 0.5f) << "the ball's push comes on top";
        EXPECT_NEAR(pushed.z, plain.z, 0.2f);
    }
    EXPECT_EQ(DataGameMain::Default->Scores, 6 * DataGameMain::ScoresPerKnockDown);
}

// A member switched off when the wall is made is not part of it.
TEST(OpponentPlay, AWallTakesOnlyTheMembersThatAreActive) {
    GameHarness h(std::filesystem::path(), 0);
    ASSERT_NO_FATAL_FAILURE(StartFirstLevel(h, false));
    Json wallJson = WallJson("Wall", {0, 0, 30}, 3);
    // Switched off in the JSON, before loading, because the wall picks its members when it is
    // created. Index 1 is "Wall Enemy 2".
    wallJson["children"][1]["active"] = false;
    SceneObject* wallObject = Spawn(h, wallJson);
    ASSERT_TRUE(wallObject);
    MonoWall& wall = *wallObject->GetComponent<MonoWall>();
    ASSERT_EQ(wall.enemies.size(), 2u);
    for (auto& e : wall.enemies) EXPECT_NE(e->Object().Name(), "Wall Enemy 2");
    MonoEnemyController* off = wallObject->FindDescendant("Wall Enemy 2")->GetComponent<MonoEnemyController>();
    // The member left out was never touched by the wall: it has no link to it and still turns to
    // the ball, so it acts as a lone opponent if it is switched on later.
    EXPECT_EQ(off->wall.Get(), nullptr);
    EXPECT_TRUE(off->lookAtBall);
    wall.BlowUpWall({0, 0.9f, 28}, {});
    EXPECT_FALSE(off->IsRagdolled());
    EXPECT_EQ(DataGameMain::Default->Scores, 2 * DataGameMain::ScoresPerKnockDown);
}

namespace {

// Steers the carrier of a shipped level straight at the nearest standing opponent ahead
// until the run ends, then checks that an opponent made the interception: its kick clip
// plays and the ball leaves with the push along its facing, not with a bounce off it.
void SteerIntoAnOpponentAndSeeTheKick(int level) {
    GameHarness h(std::filesystem::path(), level);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    h.Tap("UI/Main Menu/Start Button");
    ASSERT_TRUE(LayerDefault::Default->Playing());
    const Vec2 press(540, 700);
    const float radius = 0.12f * 1080; // the joystick's reach on this screen
    h.Press(press);
    h.Frame();
    for (int i = 0; i < 1200 && LayerDefault::Default->Playing(); ++i) {
        // Carrier and target are looked up anew in every frame, since the ball may change hands
        // and patrols move. The finger thus follows the nearest opponent of the moment.
        const Vec3 me = MonoPlayerController::Current()->GetTransform().Position();
        MonoEnemyController* target = nullptr;
        float best = 1e30f;
        for (MonoEnemyController* e : h.scene().FindAll<MonoEnemyController>()) {
            const Vec3 p = e->GetTransform().Position();
            const float d = Vec3::Distance(p, me);
            // Opponents up to 1 behind the carrier still count, so a target is not dropped just as
            // the two draw level.
            if (!e->IsRagdolled() && p.z > me.z - 1 && d < best) {
                best = d;
                target = e;
            }
        }
        ASSERT_TRUE(target) << "no opponent ahead of the carrier";
        const Vec3 to = target->GetTransform().Position() - me;
        // World x and z become screen x and y, stretched to the full reach of 129.6. An opponent 3
        // to the side and 4 ahead gives (0.6, 0.8), which puts the finger near (617.8, 803.7).
        h.MoveTo(press + Vec2(to.x, to.z).Normalized() * radius);
        h.Frame();
    }
    ASSERT_FALSE(LayerDefault::Default->Playing()) << "never reached an opponent";
    ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    MonoEnemyController* kicker = nullptr;
    // The harness does not report who touched the ball, so the opponent nearest to it when the run
    // ended is taken as the kicker. The limit of 2 below rejects a run that failed for another
    // reason.
    float nearest = 1e30f;
    for (MonoEnemyController* e : h.scene().FindAll<MonoEnemyController>()) {
        const float d = Vec3::Distance(e->GetTransform().Position(), BallPosition());
        if (d < nearest) {
            nearest = d;
            kicker = e;
        }
    }
    ASSERT_TRUE(kicker);
    ASSERT_LT(nearest, 2.0f) << "the run ended away from every opponent";
    EXPECT_EQ(kicker->animationPlayer->CurrentClipName(), kicker->animKick) << kicker->Object().Name();
    const Vec3 v = MonoBallController::Default->rigidbody->Velocity();
    const Vec3 facing = kicker->GetTransform().Forward();
    // Height is left out, as the ball may be falling. The bounds of 18 and 15 lie below the push
    // of 25 because the ball's earlier motion is part of the sum and can run against the facing.
    EXPECT_GT(Vec3(v.x, 0, v.z).Length(), 18.0f) << "the push of 25 along the facing";
    EXPECT_GT(v.x * facing.x + v.z * facing.z, 15.0f) << "the ball leaves along the opponent's facing";
}

} // namespace

// The ball's side of a touch is told first in every level, so this fails when the ball
// ends the run on its own.
TEST(OpponentPlay, InTheShippedLevelsTheOpponentKicksTheBallAway) {
    struct Case {
        int level; // 0-based
        const char* what;
    } cases[] = {
        {2, "a lone opponent"},
        {4, "opponents patrolling along paths"},
        {6, "a wall of opponents across the pitch"},
        {11, "the most crowded level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + ", " + c.what);
        // A fatal failure inside the helper returns from the helper alone, so the remaining levels
        // are still played; the trace above tells which one failed.
        SteerIntoAnOpponentAndSeeTheKick(c.level);
    }
}
