/*
 * Steps particle systems through a scene in fixed frames of 0.02 s and checks the particles they
 * hold. The fixture clears the shared clock, builds systems whose particles live exactly one
 * second, and advances the scene, so expected counts and ages follow from the number of frames: 50
 * frames make one second. The tests cover stopping, bursts, seeds, change over a particle's life,
 * simulation space, and when an idle system's late hook rests.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

class FxFixture : public ::testing::Test {
protected:
    // The clock is reached through a global function, so it is reset here to keep one test's
    // elapsed time out of the next.
    void SetUp() override { Time() = EngineTime{}; }
    ParticleSystem& Make(const char* name, Transform* parent = nullptr) {
        ParticleSystem& p = scene.CreateObject(name, parent).AddComponent<ParticleSystem>();
        // Equal ends of the range take chance out of the lifetime, so a test can tell which
        // particles are still alive after a given number of frames.
        p.lifetime = {1, 1};
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.RunFrame(0.02f);
    }
    Scene scene;
};

} // namespace

TEST_F(FxFixture, StopEndsEmissionButLiveParticlesFadeOutChildrenToo) {
    ParticleSystem& trail = Make("Trail");
    trail.emissionRate = 50;
    ParticleSystem& sparks = Make("Sparks", &trail.GetTransform());
    sparks.emissionRate = 20;
    trail.Play(); // the child plays with it
    Frames(25);   // 0.5 s
    // 50 a second for 0.5 s gives 25, one a frame. The child's 20 a second is only 0.4 a frame, so
    // the fractions must add up across frames to reach 10.
    EXPECT_EQ(trail.Particles().size(), 25u);
    EXPECT_EQ(sparks.Particles().size(), 10u);
    // Taken when the system is fullest; the same address at the end shows that the buffer was
    // neither regrown nor replaced.
    const Particle* storage = trail.Particles().data();

    trail.Stop();
    EXPECT_FALSE(sparks.IsEmitting());
    size_t before = trail.Particles().size();
    Frames(20); // 0.4 s: nothing new, and the oldest are not yet a second old
    EXPECT_EQ(trail.Particles().size(), before);
    EXPECT_TRUE(trail.IsAlive());
    // Now at 1.2 s: particles born in the first 0.2 s are past their second, while those born near
    // 0.5 s are only about 0.7 s old.
    Frames(15); // the oldest have faded, the youngest not
    EXPECT_LT(trail.Particles().size(), before);
    EXPECT_GT(trail.Particles().size(), 0u);
    // At 1.7 s even a particle born at 0.5 s, just before the stop, has been dead for 0.2 s.
    Frames(25);
    EXPECT_TRUE(trail.Particles().empty());
    EXPECT_TRUE(sparks.Particles().empty());
    EXPECT_FALSE(trail.IsAlive());
    EXPECT_EQ(storage, trail.Particles().data()) << "no reallocation once warmed";
}

TEST_F(FxFixture, BurstsFireAtTheirTimesOncePerCycle) {
    ParticleSystem& hit = Make("Hit");
    hit.emissionRate = 0;
    hit.looping = false;
    hit.duration = 1;
    // Longer than the whole test, so no particle dies and the counts only add up: 10, then 15,
    // then 17.
    hit.lifetime = {5, 5};
    // The last burst falls exactly on the cycle's end and must still fire.
    hit.bursts = {{0, 10}, {0.5f, 5}, {1, 2}};
    hit.Play();
    Frames(1);
    EXPECT_EQ(hit.Particles().size(), 10u);
    Frames(24); // 0.5 s
    EXPECT_EQ(hit.Particles().size(), 15u);
    Frames(30); // the cycle ended: the last burst, then no more emission
    EXPECT_EQ(hit.Particles().size(), 17u);
    EXPECT_FALSE(hit.IsEmitting());
    EXPECT_TRUE(hit.IsAlive()) << "alive while its particles live";
    hit.Play(); // plays again from the start of a cycle
    Frames(1);
    // The 17 earlier particles are still alive, and the new cycle's burst at time 0 adds 10.
    EXPECT_EQ(hit.Particles().size(), 27u);

    ParticleSystem& capped = Make("Capped");
    capped.emissionRate = 0;
    capped.maxParticles = 8;
    // Emit works without Play, and it stops at maxParticles: 8 of the 20 are made.
    capped.Emit(20);
    EXPECT_EQ(capped.Particles().size(), 8u);
}

TEST_F(FxFixture, SameSeedRepeatsOtherSeedDiffers) {
    // Runs a new system in a scene of its own for 40 frames (0.8 s) and flattens each live
    // particle to four floats, so that two runs can be compared exactly.
    auto run = [&](int seed) {
        Scene s;
        ParticleSystem& p = s.CreateObject("Fx").AddComponent<ParticleSystem>();
        p.seed = seed;
        p.emissionRate = 30;
        p.lifetime = {0.5f, 1.5f};
        p.startSpeed = {1, 4};
        p.coneAngle = 60;
        p.shapeRadius = 0.3f;
        p.gravity = {0, -9.81f, 0};
        p.Play();
        for (int i = 0; i < 40; ++i) s.RunFrame(0.02f);
        std::vector<float> out;
        for (const Particle& q : p.Particles()) out.insert(out.end(), {q.position.x, q.position.y, q.position.z, q.size});
        return out;
    };
    std::vector<float> a = run(7), b = run(7), c = run(8);
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(FxFixture, ColourSizeGravityAndSimulationSpace) {
    ParticleSystem& p = Make("Glow");
    p.emissionRate = 0;
    p.startSpeed = {0, 0};
    p.startColor = {1, 0, 0, 1};
    p.endColor = {0, 0, 1, 0};
    p.startSize = {2, 2};
    p.sizeOverLife = AnimationCurve::Linear(0, 1, 1, 0);
    p.gravity = {0, -10, 0};
    p.lifetime = {1, 1};
    p.Emit(1);
    Frames(25); // half its life
    ASSERT_EQ(p.Particles().size(), 1u);
    const Particle& q = p.Particles()[0];
    EXPECT_NEAR(q.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(q.color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(q.size, 1.0f, 1e-3f);
    // Half of 10 times 0.5 squared is a fall of 1.25. The tolerance leaves room for stepping:
    // adding speed before position on each of 25 frames gives 1.30.
    EXPECT_NEAR(q.position.y, -0.5f * 10 * 0.25f, 0.1f) << "falls under gravity";

    // World space: moving the emitter leaves the particle; local space carries it along.
    for (SimulationSpace space : {SimulationSpace::World, SimulationSpace::Local}) {
        ParticleSystem& m = Make("Mover");
        m.emissionRate = 0;
        m.startSpeed = {0, 0};
        m.simulationSpace = space;
        m.Emit(1);
        m.GetTransform().SetPosition({5, 0, 0});
        Frames(1);
        EXPECT_NEAR(m.Particles()[0].position.x, space == SimulationSpace::World ? 0 : 5, 1e-5f);
    }
}

TEST_F(FxFixture, ASpentSystemRestsUntilPlayedOrGivenParticlesAndAgainAfterItsLast) {
    ParticleSystem& puff = Make("Puff");
    puff.looping = false;
    puff.duration = 0.2f;
    puff.emissionRate = 50;
    Frames(1);
    EXPECT_TRUE(puff.HookResting(Component::kHookLate));

    puff.Emit(3);
    // Emit must wake the system at once, before another frame runs, or the new particles would
    // never age.
    EXPECT_FALSE(puff.HookResting(Component::kHookLate));
    Frames(25); // half their second: they age while the system is walked
    ASSERT_EQ(puff.Particles().size(), 3u);
    EXPECT_NEAR(puff.Particles()[0].age, 0.5f, 1e-4f);
    // 51 frames in all, 1.02 s: one frame past the lifetime, so rounding in the summed age does
    // not decide the result.
    Frames(26);
    EXPECT_TRUE(puff.Particles().empty());
    EXPECT_TRUE(puff.HookResting(Component::kHookLate));

    // Played: it emits for its cycle, then rests once its last particle has faded.
    puff.Play();
    EXPECT_FALSE(puff.HookResting(Component::kHookLate));
    // 0.3 s: the 0.2 s cycle is over, but its particles have most of their second left, so the
    // system may not rest yet.
    Frames(15);
    EXPECT_FALSE(puff.IsEmitting());
    EXPECT_FALSE(puff.Particles().empty());
    EXPECT_FALSE(puff.HookResting(Component::kHookLate));
    Frames(60);
    EXPECT_TRUE(puff.Particles().empty());
    EXPECT_TRUE(puff.HookResting(Component::kHookLate));
}
