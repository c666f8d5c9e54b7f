// What a contact of the ball means: kill-on-fly borders only during a flight, a charge
// taken in flight waits for the next flight, a win only while playing.
#include <gtest/gtest.h>

#include <cstring>

#include "field/MonoBallController.h"
#include "field/MonoGatesController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/physics/RigidBody.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Gives each test a level already in play and its ball. The tests call the ball's and the gates'
// handlers directly with contacts made by hand, so most need no physics step to bring a contact
// about.
class BallRules : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with `ball` still null.
    void SetUp() override {
        ASSERT_TRUE(h.Start()) << h.error();
        h.Tap("UI/Main Menu/Start Button");
        ASSERT_TRUE(LayerDefault::Default->Playing());
        ball = MonoBallController::Default;
    }
    // The contact keeps only a pointer to `other`, which must outlive it. One point with a normal
    // is filled in, by default along +x; the rest stays as Contact sets it up.
    Contact ContactWith(SceneObject& other, Vec3 normal = {1, 0, 0}) {
        Contact c;
        c.other = &other;
        c.pointCount = 1;
        c.points[0].normal = normal;
        return c;
    }
    GameHarness h;
    // Not owned: it belongs to the game that `h` runs.
    MonoBallController* ball = nullptr;
};

} // namespace

TEST_F(BallRules, AKillOnFlyBorderFailsOnlyDuringAFlight) {
    SceneObject& fence = h.scene().CreateObject("fence");
    fence.SetLayer(DataGameMain::LayerBorderKillOnFly);
    // Both the first touch and the lasting one are tried while the ball is not flying, since
    // either could end the game.
    ball->OnContactBegin(ContactWith(fence));
    ball->OnContactStay(ContactWith(fence));
    EXPECT_TRUE(LayerDefault::Default->Playing()) << "carried: harmless";
    ball->HandleMoveStart();
    // The ball takes off while already touching the fence, so no new begin comes: the lasting
    // contact alone has to notice the flight.
    ball->OnContactStay(ContactWith(fence));
    EXPECT_FALSE(LayerDefault::Default->Playing());
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Failed);
    EXPECT_FALSE(ball->moving) << "the failure ends the flight state";
}

TEST_F(BallRules, AChargeTakenInFlightProtectsTheNextFlightOnly) {
    ball->HandleMoveStart();
    ball->SetIsCharged(true);
    EXPECT_FALSE(ball->IsCharged()) << "pending until the flight ends";
    EXPECT_TRUE(ball->chargeOnMoveEnd);
    // The end of the flight turns the pending charge into a real one.
    ball->HandleMoveEnd();
    EXPECT_TRUE(ball->IsCharged());
    // The handlers are called by hand here, so the test sets this flag itself. It is static and
    // outlives the fixture, hence the reset on the last line.
    MonoPlayerController::ballMoving = true;
    ball->HandleMoveStart();
    EXPECT_FALSE(ball->BallCanBeIntercepted()) << "charged and flying";
    ball->HandleMoveEnd();
    EXPECT_FALSE(ball->IsCharged()) << "spent by that flight";
    EXPECT_TRUE(ball->BallCanBeIntercepted());
    // The checks above are EXPECTs, which do not leave the test, so this line is reached even when
    // one of them fails.
    MonoPlayerController::ballMoving = false;
}

TEST_F(BallRules, TheGatesWinOnlyWhilePlayingAndOnlyForTheBall) {
    MonoGatesController* gates = MonoGatesController::Current();
    ASSERT_NE(gates, nullptr);
    // Only the body differs between this contact and the ball's below, so the body alone decides
    // the outcome.
    TriggerContact byPlayer;
    byPlayer.otherBody = MonoPlayerController::Current()->rigidbody.Get();
    gates->OnTriggerEnter(byPlayer);
    EXPECT_TRUE(LayerDefault::Default->Playing()) << "a character in the goal wins nothing";

    TriggerContact byBall;
    byBall.otherBody = ball->rigidbody.Get();
    // Comes before the winning contact: once the game is won, PlayerWon could no longer show that
    // this one was ignored.
    LayerDefault::Default->SetPlaying(false);
    gates->OnTriggerEnter(byBall);
    EXPECT_FALSE(LayerDefault::Default->PlayerWon()) << "after a failure the ball wins nothing";

    // The same contact again with only the playing flag changed, which pins the win on that flag.
    LayerDefault::Default->SetPlaying(true);
    gates->OnTriggerEnter(byBall);
    EXPECT_TRUE(LayerDefault::Default->PlayerWon());
    EXPECT_EQ(MonoUI::Default->CurState(), MonoUI::State::Win);
    EXPECT_TRUE(gates->rotateCam);
    EXPECT_TRUE(gates->vc_OnWin->Object().ActiveSelf()) << "the win camera is live";
    EXPECT_FALSE(ball->rigidbody->IsKinematic()) << "the ball rolls free after the win";
}

TEST(GatesAim, TheAimPointSlidesSidewaysAndUpWithTheBend) {
    Scene scene;
    MonoGatesController& gates = scene.CreateObject("gates").AddComponent<MonoGatesController>();
    // With both offsets at 1 the expected values can be read straight off the bend.
    gates.maxTargetPointXOffset = 1;
    gates.maxTargetPointYOffset = 1;
    struct Case {
        float c, x, y;
    };
    // The height grows with the size of the bend, whatever its sign. Sideways nothing happens up
    // to 0.5; beyond that the point moves by 2|c| - 1 against the sign of the bend: 0.75 gives
    // -0.5 and -0.99 gives 0.98.
    for (const Case& k : {Case{0, 0, 0}, Case{0.5f, 0, 0.5f}, Case{-0.5f, 0, 0.5f}, Case{0.75f, -0.5f, 0.75f},
                          Case{-0.99f, 0.98f, 0.99f}}) {
        Vec3 p = gates.AimPointFor(k.c);
        EXPECT_NEAR(p.x, k.x, 1e-5f) << k.c;
        EXPECT_NEAR(p.y, k.y, 1e-5f) << k.c;
    }
}

// After every frame the aim point stands where the bend puts it: a bend that holds
// leaves it alone, a new bend or a new offset moves it, and a point moved by anyone
// else is put back.
TEST(GatesAim, TheAimPointIsWhereTheBendPutsItAfterEveryFrame) {
    Scene scene;
    MonoGatesController& gates = scene.CreateObject("gates").AddComponent<MonoGatesController>();
    SceneObject& point = scene.CreateObject("target");
    point.GetTransform().SetParent(&gates.GetTransform(), false);
    gates.targetPoint = &point;
    gates.startTargetPointLocalPos = {0, 0.5f, 2};
    struct Step {
        const char* what;
        float bend;
        float xOffset;
        bool movedByOthers;
    };
    // The order matters, as each step starts from the point the one before left. The wider goal
    // keeps the bend at 0.8 and changes only the offset, so an update that watches the bend alone
    // would fail there.
    const Step steps[] = {
        {"straight", 0, 1.5f, false},         {"the same bend again", 0, 1.5f, false},
        {"bent right", 0.8f, 1.5f, false},    {"held", 0.8f, 1.5f, false},
        {"moved by someone else", 0.8f, 1.5f, true}, {"a wider goal", 0.8f, 2.5f, false},
        {"bent left", -0.9f, 2.5f, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        MonoPlayerController::trajectoryCirculation = s.bend;
        gates.maxTargetPointXOffset = s.xOffset;
        if (s.movedByOthers) point.GetTransform().SetLocalPosition({9, 9, 9});
        gates.OnLateFrame();
        const Vec3 at = point.GetTransform().LocalPosition(), expected = gates.AimPointFor(s.bend);
        // Compared byte by byte, with no tolerance: the point must hold exactly what AimPointFor
        // returns, and even 0 against -0 would count as a difference.
        EXPECT_EQ(std::memcmp(&at, &expected, sizeof at), 0) << at.x << " " << at.y << " " << at.z;
    }
    // The bend is static and the last step left it at -0.9, which later tests would inherit.
    MonoPlayerController::ResetStatics();
}

TEST(ChargePickUp, ItsBurstStaysWhereTakenAndGoesWithTheLevel) {
    GameHarness h({}, 3); // the level with charge pick-ups
    ASSERT_TRUE(h.Start()) << h.error();
    h.Tap("UI/Main Menu/Start Button");
    SceneObject* pickUp = h.scene().FindByPath("Level Holder/Level/Charge 1");
    ASSERT_NE(pickUp, nullptr);
    MonoItemBallCharge* charge = pickUp->GetComponent<MonoItemBallCharge>();
    // A Ref and not a plain pointer, because the test asks at the end whether the burst still
    // exists.
    Ref<ParticleSystem> burst = charge->particlesOnTake;
    const Vec3 where = burst->GetTransform().Position();
    TriggerContact byBall;
    byBall.other = &MonoBallController::Default->Object();
    charge->OnTriggerEnter(byBall);
    EXPECT_TRUE(MonoBallController::Default->IsCharged());
    // Long enough for the pick-up to shrink to nothing, which the scale check below confirms.
    h.Frames(30);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->GetTransform().Position(), where) << "the burst stays while the pick-up shrinks";
    EXPECT_NEAR(pickUp->GetTransform().LocalScale().x, 0.0f, 1e-4f);
    // The level is replaced here, so `pickUp` and `charge` must not be used after this line.
    LayerDefault::Default->Restart();
    EXPECT_FALSE(burst) << "a taken pick-up's burst goes with its level";
}

TEST(ChargePickUp, TheBallTakesNoChargeWhileTheGameIsNotPlaying) {
    GameHarness h({}, 3);
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    ASSERT_FALSE(LayerDefault::Default->Playing()) << "on the menu";
    MonoItemBallCharge* charge = h.scene().FindByPath("Level Holder/Level/Charge 1")->GetComponent<MonoItemBallCharge>();
    TriggerContact byBall;
    byBall.other = &MonoBallController::Default->Object();
    charge->OnTriggerEnter(byBall);
    // The same 30 frames in which a taken pick-up vanishes in the test above, so a scale still at
    // 1 shows that this one was not taken.
    h.Frames(30);
    EXPECT_FALSE(MonoBallController::Default->IsCharged());
    // Checked as well, since a charge can also be held back for the end of a flight, where
    // IsCharged does not show it.
    EXPECT_FALSE(MonoBallController::Default->chargeOnMoveEnd);
    EXPECT_NEAR(charge->GetTransform().LocalScale().x, 1.0f, 1e-4f) << "the pick-up stays";
}

// While they emit, after every frame the shot effect sits 2 units ahead of the ball
// along its flight, facing back at it with the world's down as its up, and the charge
// effect leads the ball by two frames of its motion once it moves faster than 0.1.
// Stopped, they stay where they were: they show nothing.
TEST_F(BallRules, TheEffectsFollowTheBallAsItMoves) {
    ParticleSystem& shot = *ball->particlesOnEpicHit;
    ParticleSystem& charge = *ball->particlesOnCharged;
    ball->ResetOnGameEnd(); // a free ball, so its velocity is what the test sets
    shot.Play();
    charge.Play();
    // The last three cases surround the threshold, which is on speed and strict: 0.11 leads,
    // exactly 0.1 does not, and {0, 0.06, -0.06} has a speed of about 0.085 and does not either.
    const struct {
        Vec3 velocity;
        bool chargeLeads;
    } cases[] = {
        {{0, 0, 5}, true}, {{-3, 4, 0}, true}, {{0.11f, 0, 0}, true},
        {{0.1f, 0, 0}, false}, {{0, 0.06f, -0.06f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z);
        ball->rigidbody->SetVelocity(c.velocity);
        // Called directly, without a frame, so no physics step moves the ball or alters the
        // velocity just set.
        ball->OnLateFrame();
        const Vec3 at = ball->GetTransform().Position();
        // For {-3, 4, 0} the speed is 5 and the direction {-0.6, 0.8, 0}, so the effect belongs at
        // the ball plus {-1.2, 1.6, 0}.
        const Vec3 ahead = at + c.velocity.Normalized() * 2.0f;
        EXPECT_LT(Vec3::Distance(shot.GetTransform().Position(), ahead), 1e-4f);
        EXPECT_LT(Vec3::Distance(shot.GetTransform().Forward(), (at - ahead).Normalized()), 1e-4f) << "faces the ball";
        const Vec3 up = shot.GetTransform().Up();
        const Vec3 down{0, -1, 0};
        const Vec3 facing = (at - ahead).Normalized();
        // An up axis must be square to the facing, so the part of down that lies along the facing
        // is taken out. For {-3, 4, 0} the facing is {0.6, -0.8, 0}, the rest is {-0.48, -0.36,
        // 0}, and its unit vector {-0.8, -0.6, 0}. A vertical flight would leave nothing to
        // normalize, so no case has one.
        const Vec3 downAcross = (down - facing * Vec3::Dot(down, facing)).Normalized(); // down, square to the facing
        EXPECT_LT(Vec3::Distance(up, downAcross), 1e-3f) << "down is its up";
        // At a frame of 1/60 s a velocity of 5 along z puts the charge effect about 0.167 ahead;
        // below the threshold it sits on the ball itself.
        const Vec3 lead = c.chargeLeads ? c.velocity * LayerDefault::DeltaTime() * 2.0f : Vec3();
        EXPECT_LT(Vec3::Distance(charge.GetTransform().Position(), at + lead), 1e-5f);
    }
    shot.Stop();
    charge.Stop();
    const Vec3 shotWas = shot.GetTransform().Position(), chargeWas = charge.GetTransform().Position();
    // A new direction, so a late frame that still placed the stopped effects would visibly move
    // them.
    ball->rigidbody->SetVelocity({4, 0, 4});
    ball->OnLateFrame();
    EXPECT_EQ(shot.GetTransform().Position(), shotWas) << "stopped: left where it was";
    EXPECT_EQ(charge.GetTransform().Position(), chargeWas);
}

// An effect that starts in a frame is placed before it spawns: its first particle is
// born 2 units ahead of the ball as it stands after the frame, not where the effect
// was left when it last stopped.
TEST_F(BallRules, AStartedEffectSpawnsAheadOfTheBallAtOnce) {
    ParticleSystem& shot = *ball->particlesOnEpicHit;
    ball->ResetOnGameEnd();
    ball->rigidbody->SetVelocity({3, 0, 6});
    h.Frames(5); // moving, the effect stopped and left behind
    const Vec3 left = shot.GetTransform().Position();
    shot.Play();
    // A whole frame and not just OnLateFrame, because the particles have to be emitted too.
    h.Frame();
    ASSERT_FALSE(shot.Particles().empty()) << "a frame at 60 a second emits one";
    // Taken after the frame, from the position and velocity the ball ended it with; values from
    // before would lag by one step.
    const Vec3 ahead = ball->GetTransform().Position() + ball->rigidbody->Velocity().Normalized() * 2.0f;
    EXPECT_LT(Vec3::Distance(shot.Particles().back().position, ahead), 1e-4f);
    EXPECT_GT(Vec3::Distance(left, ahead), 0.5f) << "the test needs the old place elsewhere";
}

// The win's effects wait particlesDelay of game time: twice as long in real time at
// half speed.
TEST(GatesWin, TheWinEffectsStartAfterTheirDelayOfGameTime) {
    for (float timeScale : {1.0f, 0.5f}) {
        SCOPED_TRACE(timeScale);
        GameHarness h;
        ASSERT_TRUE(h.Start()) << h.error();
        h.Tap("UI/Main Menu/Start Button");
        MonoGatesController& gates = *MonoGatesController::Current();
        ASSERT_FALSE(gates.particlesOnWin.empty());
        auto playing = [&] {
            int n = 0;
            // An empty entry counts as not playing, so the last check, which wants the full
            // number, fails on a missing effect too.
            for (auto& p : gates.particlesOnWin) n += p && p->IsEmitting();
            return n;
        };
        ASSERT_EQ(playing(), 0);
        TriggerContact byBall;
        byBall.otherBody = MonoBallController::Default->rigidbody.Get();
        gates.OnTriggerEnter(byBall);
        // Set only after the last ASSERT of the loop body, so no early exit can leave the static
        // time scale changed for later tests.
        LayerDefault::TimeScale = timeScale;
        const float realDelay = gates.particlesDelay / timeScale;
        // Stops two frames short of the delay, and the four frames after it end about two past it.
        // A delay of 1 s at half speed would take 2 s, or 120 frames at 60 a second: nothing may
        // play at 118, and everything must at 122.
        const int before = static_cast<int>(realDelay / GameHarness::kFrame) - 2;
        h.Frames(before);
        EXPECT_EQ(playing(), 0) << "not yet, " << before << " frames after the win";
        h.Frames(4);
        EXPECT_EQ(playing(), static_cast<int>(gates.particlesOnWin.size())) << "all of them, once the delay is over";
        LayerDefault::TimeScale = 1;
    }
}
