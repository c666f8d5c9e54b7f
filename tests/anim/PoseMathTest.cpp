// The pose's inline math and its batched sampling against what they stand in for, bit
// for bit: the core's Quat::Normalized and Quat::Slerp, the clip's
// own time from the plain wrap, and one sample at a time. Any drift here would show in
// the game's state hashes, far from its cause.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/anim/PoseMath.h"
#include "platform/anim/RotationBatch.h"

using namespace Dravik;

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

void ExpectSameBits(Quat got, Quat want, const char* what, int i) {
    EXPECT_TRUE(Bits(got.x) == Bits(want.x) && Bits(got.y) == Bits(want.y) && Bits(got.z) == Bits(want.z) &&
                Bits(got.w) == Bits(want.w))
        << what << " case " << i << ": " << got << " vs " << want;
}

Quat RandomQuat(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> u(-spread, spread);
    return {u(rng), u(rng), u(rng), u(rng)};
}

} // namespace

TEST(PoseMath, InlineCopiesGiveTheCoreResultsBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> fraction(-0.25f, 1.25f), any(-4, 4);
    for (int i = 0; i < 20000; ++i) {
        Quat a = RandomQuat(rng, 1).Normalized();
        // Far apart, close together (the lerp branch), the same and opposite (a flip).
        Quat b = RandomQuat(rng, 1).Normalized();
        switch (i % 4) {
        case 1: b = Quat{a.x + any(rng) * 1e-3f, a.y, a.z - any(rng) * 1e-3f, a.w}.Normalized(); break;
        case 2: b = a; break;
        case 3: b = {-a.x, -a.y + any(rng) * 1e-2f, -a.z, -a.w}; break;
        }
        float t = fraction(rng);
        ExpectSameBits(pose::Store(pose::Slerp(pose::Load(a), pose::Load(b), t)), Quat::Slerp(a, b, t), "Slerp", i);
        Quat raw = RandomQuat(rng, i % 5 == 0 ? 1e-7f : 3);
        ExpectSameBits(pose::Store(pose::Normalized(pose::Load(raw))), raw.Normalized(), "Normalized", i);
    }
}

TEST(PoseMath, ClipTimeMatchesThePlainWrapUpToAndAcrossTheEnd) {
    // The clip's own time as it was worked out before the shortcut for times short of
    // the end: every time wrapped.
    auto plain = [](float elapsed, float duration) {
        if (elapsed <= 0) return 0.0f;
        float t = Repeat(elapsed, duration);
        return t >= duration ? 0.0f : t;
    };
    for (float duration : {0.5f, 0.6f, 0.8f, 2.0f, 3.0f, 1.0f / 3, 0.7f, 1e-3f, 1234.5f}) {
        SCOPED_TRACE(duration);
        Json j = Json::parse(R"({"loop": true, "bones": {"A": {"rotation": [[0, [0, 0, 0]]]}}})");
        j["duration"] = duration;
        auto clip = AnimationClip::FromJson(j, "loop.json");
        const float d = clip->Duration();
        std::vector<float> times;
        for (float around : {d, 2 * d, 0.5f * d, 1e-30f}) {
            float lo = around, hi = around;
            for (int k = 0; k < 40; ++k) {
                times.push_back(lo);
                times.push_back(hi);
                lo = std::nextafter(lo, 0.0f);
                hi = std::nextafter(hi, 1e30f);
            }
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-0.1f * d, 3 * d);
        for (int k = 0; k < 2000; ++k) times.push_back(u(rng));
        for (float t : times) EXPECT_EQ(Bits(clip->LocalTime(t)), Bits(plain(t, d))) << "elapsed " << t;
    }
}

TEST(PoseMath, BatchedSamplesAreTheSamplesOneAtATime) {
    // Held, nearly still (the lerp branch), wide turns, a flip across the sphere and
    // two keys at one time, in both interpolations.
    for (const char* mode : {"smooth", "linear"}) {
        SCOPED_TRACE(mode);
        Json j = Json::parse(R"({"duration": 1, "loop": true, "bones": {
            "Held": {"rotation": [[0, [10, 0, 0]], [0.5, [10, 0, 0]], [1, [10, 0, 0]]]},
            "Still": {"rotation": [[0, [0, 1, 0]], [1, [0, 1.01, 0]]]},
            "Wide": {"rotation": [[0, [0, 0, 0]], [0.3, [170, 20, 0]], [0.3, [-150, -40, 10]], [0.8, [30, 0, 5]], [1, [0, 0, 0]]]},
            "Flip": {"rotation": [[0.1, [0, 10, 0]], [0.9, [0, 350, 180]]]}}})");
        j["interpolation"] = mode;
        auto batched = AnimationClip::FromJson(j, "batched.json");
        auto single = AnimationClip::FromJson(j, "single.json"); // its own track caches
        const auto& tracks = batched->Tracks();
        std::vector<uint32_t> cursors(tracks.size(), 0);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-0.1f, 1.1f);
        for (int frame = 0; frame < 3000; ++frame) {
            // Mostly moving on a little, at times jumping back (a wrap) or standing still.
            float t = frame % 97 == 0 ? u(rng) : std::fmod(0.013f * static_cast<float>(frame), 1.0f);
            RotationBatch batch;
            std::vector<pose::Float4> got(tracks.size());
            for (size_t i = 0; i < tracks.size(); ++i) {
                pose::Float4 q;
                if (batch.Sample(*batched, tracks[i], t, cursors[i], static_cast<uint32_t>(i), q)) got[i] = q;
            }
            batch.Run();
            for (int k = 0; k < batch.Count(); ++k) got[batch.Tag(k)] = batch.Value(k);
            for (size_t i = 0; i < tracks.size(); ++i) {
                Quat want = single->SampleRotation(single->Tracks()[i], t);
                ExpectSameBits(pose::Store(got[i]), want, tracks[i].bone.c_str(), frame);
                // What a later player in step gets from the track's last sample.
                ExpectSameBits(batched->SampleRotation(tracks[i], t), want, "again", frame);
            }
        }
    }
}
