/*
 * Plays named states from JSON files on one scene object and checks what the StateAnimator writes:
 * channel values handed to a component that accepts them, and the scale of the object's transform.
 * Play writes the first values at once, frames carry the state to its end, and OnStateFinished is
 * then raised. The last test feeds malformed text to the parser and checks that the error names
 * the file and the spot.
 */
#include <gtest/gtest.h>

#include "platform/anim/StateAnimator.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// Stands in for the interface's opacity group: takes "alpha" and records it.
struct OpacityProbe : Component, AnimatableChannels {
    DRAVIK_COMPONENT(OpacityProbe)
public:
    std::vector<float> alphas;
    // Other channel names are refused and not recorded, so an empty list proves that no alpha was
    // ever sent.
    bool SetChannel(std::string_view channel, float value) override {
        if (channel != "alpha") return false;
        alphas.push_back(value);
        return true;
    }
};

// A global because the callback is a plain function with no object to hold the count; SetUp sets
// it back to zero for each test.
int g_finished = 0;
void CountFinished() { ++g_finished; }

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time() = EngineTime{};
        g_finished = 0;
        SceneObject& o = scene.CreateObject("Panel");
        // A base scale other than 1 tells multiplying from overwriting: a factor of 0.9 must give
        // 1.8 here, not 0.9.
        o.GetTransform().SetLocalScale({2, 2, 2});
        probe = &o.AddComponent<OpacityProbe>();
        animator = &o.AddComponent<StateAnimator>();
        animator->states = Asset<StateSet>("anims/panel.json");
        animator->OnStateFinished += Delegate::From(&CountFinished);
        scale = &o.GetTransform();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.RunFrame(0.02f);
    }
    Scene scene;
    OpacityProbe* probe = nullptr;
    StateAnimator* animator = nullptr;
    Transform* scale = nullptr;
};

} // namespace

TEST_F(PanelFixture, PanelInFadesAlphaScalesAndTellsWhenItEnds) {
    ASSERT_TRUE(animator->Play("Panel In"));
    ASSERT_FALSE(probe->alphas.empty()) << "the first values are written at once";
    EXPECT_EQ(probe->alphas.back(), 0.0f);
    EXPECT_NEAR(scale->LocalScale().x, 1.8f, 1e-5f) << "scale multiplies the object's own scale";
    EXPECT_TRUE(animator->IsPlaying());

    Frames(5); // 0.1 s
    EXPECT_GT(probe->alphas.back(), 0.3f);
    EXPECT_LT(probe->alphas.back(), 1.0f);
    // Five frames of 0.02 s are 0.1 s of a 0.25 s state, hence 0.4.
    EXPECT_NEAR(animator->NormalizedTime(), 0.4f, 1e-4f);
    EXPECT_EQ(g_finished, 0);

    // Fifteen frames in all make 0.3 s, so the state has ended and the later frames must not raise
    // the event again.
    Frames(10); // past 0.25 s
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(probe->alphas.back(), 1.0f);
    EXPECT_EQ(scale->LocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(g_finished, 1) << "raised once";
    EXPECT_EQ(animator->NormalizedTime(), 1.0f);

    // Panel Out ends invisible; an unknown state leaves it running.
    ASSERT_TRUE(animator->Play("Panel Out"));
    Frames(3);
    EXPECT_FALSE(animator->Play("Panel Sideways"));
    EXPECT_EQ(animator->CurrentState(), "Panel Out");
    Frames(20);
    EXPECT_EQ(probe->alphas.back(), 0.0f);
    // The second count comes from Panel Out; the refused Play adds none.
    EXPECT_EQ(g_finished, 2);
}

TEST_F(PanelFixture, ScoreCounterPulseReturnsToItsSize) {
    // Replaces the panel states set in SetUp, and must come before Play, which looks the name up
    // in this set.
    animator->states = Asset<StateSet>("anims/scores_add.json");
    ASSERT_TRUE(animator->Play("ScoresAdd"));
    Frames(4); // at the peak of the pulse
    // 2.4 is 1.2 times the base scale of 2.
    EXPECT_GT(scale->LocalScale().x, 2.4f);
    ASSERT_TRUE(animator->Play("ScoresAdd")); // played again mid-pulse: starts over from the base
    Frames(20);
    // Had the second Play taken the enlarged scale as its base, the pulse would settle above 2.4
    // instead of at 2.
    EXPECT_EQ(scale->LocalScale(), Vec3(2, 2, 2));
    EXPECT_TRUE(probe->alphas.empty()) << "the pulse has no alpha channel";
}

TEST(StateSet, BadFilesNameTheStateAndChannel) {
    // Pairs broken text with words its error must contain: two keys at the same time, a name used
    // twice, an unknown field, and no "states" list.
    struct Bad {
        const char* json;
        const char* mentions;
    } cases[] = {
        {R"({"states": [{"name": "A", "channels": {"alpha": [[0, 1], [0, 2]]}}]})", "state \"A\".channels.alpha"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "used once"},
        {R"({"states": [{"name": "A", "speed": 2}]})", "state \"A\".speed"},
        {R"({"state": []})", "{\"states\": [ ... ]}"},
    };
    for (const Bad& b : cases) {
        try {
            StateSet::FromJson(Json::parse(b.json), "anims/x.json");
            // Reached only if the parser accepts the text; the failure then prints which case it
            // was.
            ADD_FAILURE() << b.json;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("anims/x.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(b.mentions), std::string::npos) << e.what();
        }
    }
}
