/*
 * Runs tweens frame by frame through a scene and checks the values they write, their callbacks,
 * their handles and the count of active ones. A tween takes its start from a getter, or from the
 * object it scales, and hands each new value to a setter while the scene runs a frame; starting
 * one changes nothing by itself. Kill and Complete act at once, between frames or from inside a
 * callback. The tests count in frames of 0.02 s, so durations turn into exact numbers of updates.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/tween/TweenService.h"

using namespace Dravik;

namespace {

class TweenFixture : public ::testing::Test {
protected:
    // Time is global and outlives a test, so it is reset before each one.
    void SetUp() override { Time() = EngineTime{}; }
    // With the default step 50 frames make one second, so a tween of 0.5 s takes 25.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) scene.RunFrame(dt);
    }
    // Must stay above the service reference: members are initialised in the order of declaration,
    // and the service is obtained from this scene.
    Scene scene;
    TweenService& tweens = TweenService::Of(scene);
};

} // namespace

TEST(Ease, EveryEaseStartsAndEndsExactlyAndStaysInRange) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::InOutCubic,
                   Ease::InOutSine}) {
        EXPECT_EQ(ApplyEase(e, 0), 0.0f);
        EXPECT_EQ(ApplyEase(e, 1), 1.0f);
        // Time past the end is clamped, so a frame that overshoots the duration still lands on the
        // target.
        EXPECT_EQ(ApplyEase(e, 1.5f), 1.0f);
        float prev = 0;
        for (int i = 1; i <= 100; ++i) {
            float v = ApplyEase(e, i / 100.0f);
            // The small tolerance allows for float rounding between neighbouring steps.
            EXPECT_GE(v, prev - 1e-6f) << "monotonic";
            prev = v;
        }
    }
    // The default is smooth at the landing: the last tenth of the time covers under a fifth.
    EXPECT_LT(1 - ApplyEase(TweenOptions{}.ease, 0.9f), 0.02f);
    // An out-quad curve, 1 - (1 - t)², gives 0.75 at half time and has 0.01 left at 0.9.
    EXPECT_GT(ApplyEase(TweenOptions{}.ease, 0.5f), 0.5f);
}

TEST_F(TweenFixture, FloatIntAndScaleEndExactlyOnTargetWithCallbacks) {
    float volume = 0.1f;
    int score = 0, updates = 0, completions = 0;
    tweens.Float([&] { return volume; }, [&](float v) { volume = v; }, 0.3f, 0.5f);
    TweenOptions counting;
    counting.onUpdate = [&] { ++updates; };
    counting.onComplete = [&] { ++completions; EXPECT_EQ(score, 1000) << "completion after the last value"; };
    TweenHandle h = tweens.Int([&] { return score; }, [&](int v) { score = v; }, 1000, 0.5f, counting);
    SceneObject& pickup = scene.CreateObject("Pickup");
    pickup.GetTransform().SetLocalScale({2, 2, 2});
    tweens.Scale(pickup, 0, 0.25f);

    Frames(5); // 0.1 s
    // After 0.1 of 0.5 s, t is 0.2: linear would show 200, out-quad 1 - 0.8² = 0.36, so about 360.
    EXPECT_GT(score, 200) << "out-quad is ahead of linear";
    EXPECT_LT(score, 1000);
    EXPECT_TRUE(tweens.IsActive(h));
    Frames(30);
    EXPECT_EQ(volume, 0.3f) << "exact, not 0.1 + 0.2";
    EXPECT_EQ(score, 1000);
    // The scale started from 2, so the tween reads its start from the object and does not assume
    // 1.
    EXPECT_EQ(pickup.GetTransform().LocalScale(), Vec3(0, 0, 0));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 25) << "one update per frame for 0.5 s, the last one included";
    EXPECT_FALSE(tweens.IsActive(h));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenFixture, KillStopsWhereItIsWithoutCompletionAndARestartCountsOn) {
    // The score counter: a new score stops the running count and counts on from there.
    int shown = 0, completions = 0;
    TweenOptions o;
    o.onComplete = [&] { ++completions; };
    TweenHandle first = tweens.Int([&] { return shown; }, [&](int v) { shown = v; }, 500, 1.0f, o);
    Frames(10);
    int stoppedAt = shown;
    EXPECT_TRUE(tweens.Kill(first));
    EXPECT_FALSE(tweens.Kill(first)) << "a handle kills once";
    Frames(5);
    // A killed tween neither jumps to its target nor writes again.
    EXPECT_EQ(shown, stoppedAt);
    TweenHandle second = tweens.Int([&] { return shown; }, [&](int v) { shown = v; }, 1000, 1.0f, o);
    // Were the handles equal, a stale copy of the first could kill the second tween.
    EXPECT_NE(first, second) << "a reused slot gets a new handle";
    Frames(1);
    // The first count stops near 180. One frame of a count from 0 to 1000 would show about 39, so
    // a restart that forgot the old value fails here.
    EXPECT_GE(shown, stoppedAt);
    Frames(60);
    EXPECT_EQ(shown, 1000);
    // Both tweens share the same callback; the killed one adds nothing.
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, DestroyedTargetEndsQuietly) {
    SceneObject& pickup = scene.CreateObject("Pickup");
    int updates = 0, completions = 0;
    TweenOptions o;
    o.onUpdate = [&] { ++updates; };
    o.onComplete = [&] { ++completions; };
    TweenHandle h = tweens.Scale(pickup, 0, 0.5f, o);
    // A value tween that belongs to a component of another object.
    SceneObject& ui = scene.CreateObject("Counter");
    float value = 0;
    o.target = &ui;
    tweens.Float([&] { return value; }, [&](float v) { value = v; }, 1, 0.5f, o);
    Frames(3);
    int updatesBefore = updates;
    scene.DestroyImmediate(pickup);
    // Unlike the pickup, which is gone at once, this object lives through the next frame. Three
    // frames of two tweens give 6 updates; the next frame adds one from the counter's tween, and
    // later frames add none.
    scene.Destroy(ui); // at the end of this frame
    Frames(1);
    Frames(30);
    EXPECT_FALSE(tweens.IsActive(h));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(updates, updatesBefore + 1) << "the counter's tween ran in the frame its object was still there";
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenFixture, RotateTakesTheShortWayAndCallbacksMayStartAndKillTweens) {
    Quat body = Quat::Euler(0, 350, 0);
    float maxTurn = 0;
    TweenOptions o;
    o.ease = Ease::Linear;
    // Keeps the largest angle away from the start, since the final rotation alone would not tell
    // which way the body turned.
    o.onUpdate = [&] { maxTurn = std::max(maxTurn, Quat::Angle(Quat::Euler(0, 350, 0), body)); };
    bool chained = false;
    o.onComplete = [&] {
        // Completion starts the next tween, as the settle turn ends a flight.
        tweens.Rotate([&] { return body; }, [&](Quat q) { body = q; }, {0, 90, 0}, 0.1f);
        chained = true;
    };
    tweens.Rotate([&] { return body; }, [&](Quat q) { body = q; }, {0, 0, 0}, 0.5f, o);
    Frames(25);
    // The chained tween was started during the last of these frames but has not moved the body
    // yet; its first step comes with a later frame.
    EXPECT_EQ(body, Quat::Identity());
    EXPECT_NEAR(maxTurn, 10, 0.05f) << "350 -> 0 turns through 10 degrees, not 350";
    EXPECT_TRUE(chained);
    Frames(10);
    EXPECT_EQ(body, Quat::Euler(0, 90, 0));

    // A tween that kills itself from its own update stops there.
    float x = 0;
    // Declared ahead of the callback, which captures it by reference. It is filled when Float
    // returns, in time because no update runs inside that call.
    TweenHandle self;
    TweenOptions k;
    int completions = 0;
    k.onUpdate = [&] { if (x > 0.3f) tweens.Kill(self); };
    k.onComplete = [&] { ++completions; };
    self = tweens.Float([&] { return x; }, [&](float v) { x = v; }, 1, 1, k);
    Frames(60);
    // Out-quad first passes 0.3 in the ninth frame, at 1 - 0.82² = 0.33; the bound leaves some
    // room above that.
    EXPECT_LT(x, 0.6f);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenFixture, ZeroDurationCompletesOnTheNextUpdateAndCompleteJumps) {
    float v = 0;
    int done = 0;
    TweenOptions o;
    o.onComplete = [&] { ++done; };
    tweens.Float([&] { return v; }, [&](float x) { v = x; }, 5, 0, o);
    EXPECT_EQ(v, 0.0f) << "nothing happens inside the call";
    Frames(1);
    EXPECT_EQ(v, 5.0f);
    TweenHandle h = tweens.Float([&] { return v; }, [&](float x) { v = x; }, 9, 10, o);
    // Jumps to the target and runs the completion callback inside the call, with no frame in
    // between, which brings the shared counter to 2.
    EXPECT_TRUE(tweens.Complete(h));
    EXPECT_EQ(v, 9.0f);
    EXPECT_EQ(done, 2);
}

TEST_F(TweenFixture, ActiveCountFollowsEveryWayATweenEndsAndAnIdleServiceWakesForANewOne) {
    float a = 0, b = 0, c = 0;
    SceneObject& holder = scene.CreateObject("Holder");
    TweenOptions owned;
    owned.target = &holder;
    TweenHandle killed = tweens.Float([&] { return a; }, [&](float v) { a = v; }, 1, 1.0f);
    TweenHandle completed = tweens.Float([&] { return b; }, [&](float v) { b = v; }, 1, 1.0f);
    tweens.Float([&] { return c; }, [&](float v) { c = v; }, 1, 1.0f, owned);
    // The setter drops its value, as this tween is here just to be counted; 0.05 s is over by the
    // third frame.
    tweens.Float([&] { return c; }, [](float) {}, 1, 0.05f); // runs out by itself
    EXPECT_EQ(tweens.ActiveCount(), 4u);
    Frames(5);
    EXPECT_EQ(tweens.ActiveCount(), 3u) << "the short one finished";
    tweens.Kill(killed);
    tweens.Kill(killed);
    EXPECT_EQ(tweens.ActiveCount(), 2u) << "a second kill of one handle counts nothing";
    tweens.Complete(completed);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    scene.DestroyImmediate(holder);
    // The tween of a destroyed owner is dropped when the service next runs, so the count is read
    // after one more frame.
    Frames(1);
    EXPECT_EQ(tweens.ActiveCount(), 0u) << "its target went";

    Frames(20); // nothing runs for a while
    float late = 0;
    int completions = 0;
    TweenOptions o;
    o.onComplete = [&] { ++completions; };
    // Needs 5 frames out of the 10 that follow. A service that stopped updating while it had no
    // tweens would leave the value at 0.
    tweens.Float([&] { return late; }, [&](float v) { late = v; }, 2, 0.1f, o);
    Frames(10);
    EXPECT_EQ(late, 2.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}
