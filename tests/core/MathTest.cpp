#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Math.h"
#include "tests/harness/ExpectNear.h"

using namespace Dravik;
using Testing::ExpectNear;

TEST(Vectors, EqualityAndNormalisationThresholds) {
    EXPECT_TRUE(Vec3(1, 2, 3) == Vec3(1, 2, 3.000009f));  // squared difference 8.1e-11
    EXPECT_FALSE(Vec3(1, 2, 3) == Vec3(1, 2, 3.00002f)); // 4e-10
    EXPECT_EQ(Vec3(0.000005f, 0, 0).Normalized(), Vec3::Zero());
    EXPECT_EQ(Vec3(0.00001f, 0, 0).Normalized(), Vec3::Zero()); // exactly at the limit: zero
    ExpectNear(Vec3(0.00002f, 0, 0).Normalized(), Vec3(1, 0, 0));
    EXPECT_EQ(Vec2(0, 0.000009f).Normalized(), Vec2::Zero());
}

TEST(Vectors, LerpClampsAndSlerpKeepsUniformAngleAndLinearLength) {
    ExpectNear(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
    ExpectNear(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, -1.0f), {0, 0, 0});
    // Quarter circle from +x (length 2) to +z (length 4): halfway is 45 degrees at length 3.
    Vec3 mid = Vec3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f);
    EXPECT_NEAR(mid.Length(), 3.0f, 1e-5f);
    EXPECT_NEAR(Vec3::Angle(mid, {1, 0, 0}), 45.0f, 1e-3f);
    ExpectNear(Vec3::Slerp({2, 0, 0}, {0, 0, 4}, 2.0f), {0, 0, 4});
    ExpectNear(Vec3::Slerp({2, 0, 0}, {0, 0, 4}, 0.0f), {2, 0, 0});
}

TEST(Vectors, AnglesAndHeading) {
    EXPECT_FLOAT_EQ(Vec3::Angle({1, 0, 0}, {0, 0, 0}), 0.0f);
    EXPECT_NEAR(Vec3::SignedAngle({1, 0, 0}, {0, 0, 1}, Vec3::Up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vec2::SignedAngle({1, 0}, {0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec3::HeadingDegrees({1, 0, 0}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec3::HeadingDegrees({0, 0, 1}), 0.0f, 1e-4f);
}

TEST(Rotations, TurnAboutUpAndEulerOrder) {
    // +90 about up maps (x, y, z) to (z, y, -x).
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3(1, 2, 3), {3, 2, -1});
    EXPECT_EQ(Quat::Euler(0, 0, 0), Quat::Identity());
    // z first, then x, then y about fixed axes.
    Quat composed = Quat::AngleAxis(30, Vec3::Up()) * Quat::AngleAxis(20, Vec3::Right()) *
                    Quat::AngleAxis(10, Vec3::Forward());
    EXPECT_EQ(Quat::Euler(20, 30, 10), composed);
    ExpectNear(Quat::Euler(20, 30, 10).EulerAngles(), {20, 30, 10}, 1e-3f);
    ExpectNear(Quat::Euler(-20, 200, 10).EulerAngles(), {340, 200, 10}, 1e-3f);
}

TEST(Rotations, ProductAppliesInTheFrameOfTheLeft) {
    // Facing +x, a pitch of -90 about the body's own right axis makes it face up.
    Quat q = Quat::Euler(0, 90, 0);
    Quat e = Quat::Euler(-90, 0, 0); // local pitch up
    ExpectNear((q * e) * Vec3::Forward(), {0, 1, 0});
    EXPECT_TRUE(Quat(0, 0, 0, 1) == Quat(0, 0, 0.0001f, 1).Normalized());
    EXPECT_FALSE(Quat(0, 0, 0, 1) == Quat(0, 0, 0, -1)); // dot -1 does not exceed 0.999999
}

TEST(Rotations, LookRotationAndRotateTowards) {
    ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::LookRotation({0, 0, -1}) * Vec3::Forward(), {0, 0, -1});
    EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
    Quat from = Quat::Identity(), to = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Quat::Angle(from, Quat::RotateTowards(from, to, 30)), 30.0f, 1e-3f);
    EXPECT_EQ(Quat::RotateTowards(from, to, 120), to);
}

namespace {
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

// Fmod stands in for std::fmod where a follower checks whether it is at an end of its
// path every step, so it must give the library's bits for every input, not nearly them.
TEST(Scalars, FmodGivesTheLibrarysBits) {
    const float inf = INFINITY, nan = NAN;
    const float cases[][2] = {
        {0.0f, 10.0f}, {-0.0f, 10.0f}, {3.0f, 10.0f}, {10.0f, 10.0f}, {20.0f, 10.0f},
        {30.000002f, 10.0f}, {29.999998f, 10.0f}, {-3.0f, 10.0f}, {7.5f, 0.0f}, {7.5f, -2.0f},
        {inf, 3.0f}, {5.0f, inf}, {nan, 3.0f}, {5.0f, nan}, {1e30f, 3.0f}, {1e-40f, 3.0f},
        {3.0f, 1e-40f}, {0.3f, 0.1f}, {1.0f, 0.1f}, {1048575.9f, 1.0f}, {1048577.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(Fmod(c[0], c[1])), Bits(std::fmod(c[0], c[1]))) << c[0] << " mod " << c[1];
    // A sweep over distances a few laps along paths of awkward lengths, a quarter of them
    // on whole laps as float arithmetic makes them (just short, just past or exact).
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 200000; ++i) {
        const float length = 0.01f + static_cast<float>(next()) * (50.0f / 16777216.0f);
        float x = length * static_cast<float>(next() % 64) + static_cast<float>(next()) * (length / 16777216.0f);
        if (i % 4 == 0) x = length * static_cast<float>(next() % 64); // whole laps, often a bit off
        ASSERT_EQ(Bits(Fmod(x, length)), Bits(std::fmod(x, length))) << x << " mod " << length;
    }
}
