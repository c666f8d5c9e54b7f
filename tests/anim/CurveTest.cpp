#include <gtest/gtest.h>

#include "platform/anim/AnimationCurve.h"

using namespace Dravik;

namespace {

AnimationCurve ReadCurve(const char* text) {
    ReadContext ctx;
    ctx.file = "test.json";
    ctx.field = "size";
    AnimationCurve c;
    FieldCodec<AnimationCurve>::Read(Json::parse(text), c, ctx);
    return c;
}

} // namespace

TEST(AnimationCurve, EvaluatesKeysTangentsAndClampsOutside) {
    // 0 -> 1 over [0, 2] with flat ends, then a key at t=4 with slope 3 arriving.
    AnimationCurve c({{0, 0, 0, 0}, {2, 1, 0, 0}, {4, 3, 3, 0}});
    struct Case {
        float t, expected;
    } cases[] = {
        {-5, 0},   {0, 0},     {2, 1}, {4, 3}, {9, 3}, // keys and clamping
        {1, 0.5f},                                     // flat tangents: Hermite midpoint is the mean
        {0.5f, 0.15625f},                              // 3s^2 - 2s^3 at s = 0.25
        // Segment [2, 4]: h01(0.5) * 3 + h11(0.5) * dt * inTangent = 0.5 * 1 + 0.5 * 3 + (-0.125) * 2 * 3
        {3, 0.5f + 1.5f - 0.75f},
    };
    for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t = " << k.t;
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0.0f);
    EXPECT_EQ(AnimationCurve::Constant(0.7f).Evaluate(-3), 0.7f);
}

TEST(AnimationCurve, LinearAndEaseInOutConstructors) {
    AnimationCurve lin = AnimationCurve::Linear(1, 10, 3, 20);
    AnimationCurve ease = AnimationCurve::EaseInOut(1, 10, 3, 20);
    for (float t : {1.0f, 1.3f, 2.0f, 2.9f, 3.0f}) EXPECT_NEAR(lin.Evaluate(t), 10 + 5 * (t - 1), 1e-4f) << t;
    EXPECT_NEAR(ease.Evaluate(2), 15, 1e-5f);
    EXPECT_LT(ease.Evaluate(1.2f), lin.Evaluate(1.2f)); // slow start
    EXPECT_GT(ease.Evaluate(2.8f), lin.Evaluate(2.8f)); // slow end
    EXPECT_EQ(ease.Evaluate(3), 20.0f);
}

TEST(AnimationCurve, ReadsShortAndFullKeysAndRejectsBadOnes) {
    // Short [t, v] keys get straight-line slopes, so a two-key short curve is linear.
    AnimationCurve a = ReadCurve(R"([[0, 1], [1, 0.25]])");
    EXPECT_NEAR(a.Evaluate(0.5f), 0.625f, 1e-5f);
    AnimationCurve b = ReadCurve(R"({"keys": [{"time": 0, "value": 2}, [1, 4, 0, 0]]})");
    EXPECT_NEAR(b.Evaluate(0.5f), 3, 1e-5f);

    // Round trip through the writer keeps every key.
    WriteContext w;
    AnimationCurve c = ReadCurve(FieldCodec<AnimationCurve>::Write(a, w).dump().c_str());
    ASSERT_EQ(c.Keys().size(), 2u);
    EXPECT_EQ(c.Keys()[1].inTangent, a.Keys()[1].inTangent);

    struct Bad {
        const char* text;
        const char* mentions;
    } bad[] = {
        {R"([[0, 1], [0, 2]])", "size[1]"},          // time does not increase
        {R"([[0, 1, 2]])", "[time, value]"},          // three numbers
        {R"({"points": []})", "size.points"},         // unknown key
        {R"("fast")", "a list of curve keys"},
    };
    for (const Bad& k : bad) {
        try {
            ReadCurve(k.text);
            ADD_FAILURE() << k.text << " was accepted";
        } catch (const DataError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("test.json"), std::string::npos) << m;
            EXPECT_NE(m.find(k.mentions), std::string::npos) << m;
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        }
    }
}
