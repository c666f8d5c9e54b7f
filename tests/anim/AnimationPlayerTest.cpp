#include <cmath>

#include <gtest/gtest.h>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// Two bones, "Upper" with "Lower" under it, below the object that carries the player.
// "swing" turns Upper about x 0 -> 90 -> 0 degrees over 1 s, looping; "lift" raises
// Lower from y -1 to 0 over 1 s and holds (a one-shot); "still" holds Upper at 0.
class TwoBoneRig : public ::testing::Test {
protected:
    void SetUp() override {
        Time() = EngineTime{};
        SceneObject& root = scene.CreateObject("Arm");
        upper = &scene.CreateObject("Upper", &root.GetTransform()).GetTransform();
        lower = &scene.CreateObject("Lower", upper).GetTransform();
        lower->SetLocalPosition({0, -1, 0});
        player = &root.AddComponent<AnimationPlayer>();
        Add(R"({"name": "swing", "duration": 1, "loop": true, "interpolation": "linear",
            "bones": {"Upper": {"rotation": [[0, [0, 0, 0]], [0.5, [90, 0, 0]], [1, [0, 0, 0]]]}}})");
        Add(R"({"name": "lift", "duration": 1, "interpolation": "linear",
            "bones": {"Lower": {"position": [[0, [0, -1, 0]], [1, [0, 0, 0]]]}}})");
        Add(R"({"name": "still", "duration": 1, "loop": true,
            "bones": {"Upper": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}}})");
    }
    void Add(const char* json) { player->AddClip(AnimationClip::FromJson(Json::parse(json), "test")); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) scene.RunFrame(dt);
    }
    float UpperAngle() const { return Quat::Angle(Quat::Identity(), upper->LocalRotation()); }

    Scene scene;
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    AnimationPlayer* player = nullptr;
};

} // namespace

TEST_F(TwoBoneRig, PlaysAClipOnTheBonesLoopsAndHoldsAOneShot) {
    ASSERT_TRUE(player->Play("swing"));
    Frames(10); // 0.2 s
    EXPECT_NEAR(UpperAngle(), 36, 0.05f);
    Frames(15); // 0.5 s: the peak
    EXPECT_NEAR(UpperAngle(), 90, 0.05f);
    Frames(35); // 1.2 s: wrapped to 0.2
    EXPECT_NEAR(UpperAngle(), 36, 0.05f);
    EXPECT_NEAR(player->NormalizedTime(), 0.2f, 1e-3f);
    EXPECT_EQ(lower->LocalPosition(), Vec3(0, -1, 0)) << "a clip leaves bones it has no track for";

    player->Play("lift");
    EXPECT_EQ(player->CurrentClipName(), "lift");
    Frames(25); // 0.5 s
    EXPECT_NEAR(lower->LocalPosition().y, -0.5f, 1e-4f);
    Frames(50); // past the end: held
    EXPECT_NEAR(lower->LocalPosition().y, 0, 1e-6f);
    EXPECT_NEAR(UpperAngle(), 36, 0.05f) << "Upper keeps the last pose swing gave it";
}

TEST_F(TwoBoneRig, SpeedScalesClipTimeAndADisabledPlayerStopsWriting) {
    player->Play("swing");
    player->SetSpeed(0.2f); // slow motion: 1 s of frames is 0.2 s of clip
    Frames(50);
    EXPECT_NEAR(UpperAngle(), 36, 0.1f);
    EXPECT_FLOAT_EQ(Time().deltaTime, 0.02f) << "engine time is never scaled";

    player->SetSpeed(1);
    player->SetEnabled(false);
    upper->SetLocalRotation(Quat::Euler(0, 45, 0)); // a ragdoll took the bone over
    Frames(10);
    EXPECT_EQ(upper->LocalRotation(), Quat::Euler(0, 45, 0));
    player->SetEnabled(true);
    Frames(5); // resumes from where it stood: 0.2 + 0.1 s
    EXPECT_NEAR(UpperAngle(), 54, 0.1f);
}

TEST_F(TwoBoneRig, CrossFadeMovesWeightsAtAFixedSpeed) {
    player->Play("still");
    ASSERT_TRUE(player->CrossFade("swing", 0.25f));
    EXPECT_EQ(player->CurrentClipName(), "swing");
    struct Step {
        int frames;
        float swing, still;
    } steps[] = {{5, 0.4f, 0.6f}, {5, 0.8f, 0.2f}, {3, 1.0f, 0.0f}};
    for (const Step& s : steps) {
        Frames(s.frames);
        EXPECT_NEAR(player->Weight("swing"), s.swing, 1e-4f);
        EXPECT_NEAR(player->Weight("still"), s.still, 1e-4f);
    }
    // swing started from its beginning when it faded in: 13 frames = 0.26 s of clip.
    EXPECT_NEAR(UpperAngle(), 46.8f, 0.1f);

    // Half way back to "still", then fade to "swing" again: it climbs from where it is,
    // so it needs only half the time, and its clip time goes on.
    player->CrossFade("still", 0.5f);
    Frames(12); // swing 1 -> 0.52
    EXPECT_NEAR(player->Weight("swing"), 0.52f, 1e-3f);
    player->CrossFade("swing", 0.5f);
    Frames(12); // back to 1
    EXPECT_NEAR(player->Weight("swing"), 1.0f, 1e-3f);
    EXPECT_NEAR(player->Weight("still"), 0.0f, 1e-3f);
}

// A fade so short its rate is infinite ends in one frame; a paused player (speed 0)
// after it keeps the weights it reached, and the pose stays a pose (no NaN).
TEST_F(TwoBoneRig, AFinishedInstantFadeSurvivesAPause) {
    player->Play("still");
    player->CrossFade("swing", 1e-40f);
    Frames(1);
    player->SetSpeed(0);
    Frames(3);
    EXPECT_EQ(player->Weight("swing"), 1.0f);
    EXPECT_EQ(player->Weight("still"), 0.0f);
    const Quat q = upper->LocalRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w)) << q.x << " " << q.w;
}

TEST_F(TwoBoneRig, BlendsPosesByWeightAndWarnsOfUnknownClips) {
    player->Play("swing");
    Frames(25); // Upper at 90
    player->CrossFade("still", 1.0f);
    Frames(25); // half way: swing (now at 1.0 s = 0) ... use weights to check the blend
    float w = player->Weight("still");
    EXPECT_NEAR(w, 0.5f, 1e-3f);
    // swing at clip time 0.5 + 0.5 = 1.0 -> 0 degrees; blend of 0 and 0 is 0.
    EXPECT_NEAR(UpperAngle(), 0, 0.1f);
    Frames(12); // swing at 0.24 s of its clip (43.2 deg) weighs 0.26; still (0 deg) 0.74
    EXPECT_NEAR(UpperAngle(), 43.2f * 0.26f, 0.3f);

    std::vector<std::string> lines;
    auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    EXPECT_FALSE(player->Play("dance"));
    EXPECT_FALSE(player->CrossFade("dance", 0.2f));
    Log::SetSink(old);
    EXPECT_EQ(player->CurrentClipName(), "still");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Arm: AnimationPlayer has no clip \"dance\""), std::string::npos) << lines[0];
}

// A clip learnt while another plays brings a bone the playing clip does not know: the
// playing clip leaves it alone, and the new clip poses it once it plays.
TEST_F(TwoBoneRig, AClipAddedWhilePlayingPosesOnlyItsOwnBones) {
    player->Play("swing");
    Frames(10);
    SceneObject& hand = scene.CreateObject("Hand", lower);
    Add(R"({"name": "wave", "duration": 1, "loop": true, "interpolation": "linear",
        "bones": {"Hand": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 60]]]}}})");
    Quat handBefore = Quat::Euler(0, 45, 0);
    hand.GetTransform().SetLocalRotation(handBefore);
    Frames(5);
    EXPECT_EQ(hand.GetTransform().LocalRotation(), handBefore) << "swing does not pose the hand";
    EXPECT_NEAR(UpperAngle(), 54, 0.05f);

    player->Play("wave");
    Frames(25); // 0.5 s into wave
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), hand.GetTransform().LocalRotation()), 30, 0.05f);
    EXPECT_NEAR(UpperAngle(), 54, 0.05f) << "wave leaves Upper where swing left it";
}
