// A particle system: emits small camera-facing particles at a rate and in bursts,
// moves them with a start speed and gravity, and fades their colour and size over
// their life. The ball's charge and hit effects, pick-up bursts and the win
// celebration use it. Play starts emitting; Stop ends emitting and lets the live
// particles fade out (no clearing). Simulated in OnLateFrame on engine frame deltas,
// after the game placed its effects; randomness comes from the `seed` field, so a run
// repeats. The renderer reads Particles() and draws each as a quad.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

enum class SimulationSpace { Local, World };

struct ParticleBurst {
    float time = 0; // seconds into each emission cycle
    int count = 10;
    static void Describe(Fields<ParticleBurst>& f) { f.Add("time", &ParticleBurst::time).Add("count", &ParticleBurst::count); }
};

// One live particle as the renderer sees it.
struct Particle {
    Vec3 position; // world
    float size = 1; // world units across
    Color color;
    // Simulation state.
    Vec3 simPosition; // in the simulation space
    Vec3 velocity;    // simulation space, units per second
    float age = 0, lifetime = 1, startSize = 1;
};

class ParticleSystem : public Component {
    DRAVIK_COMPONENT(ParticleSystem)
public:
    bool playOnEnable = false;
    bool looping = true;
    float duration = 1;           // seconds of one emission cycle
    float emissionRate = 10;      // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    Vec2 lifetime{1, 1};          // seconds, random between [min, max]
    Vec2 startSpeed{1, 2};        // units per second
    Vec2 startSize{0.2f, 0.3f};   // world units
    Color startColor;
    Color endColor{1, 1, 1, 0};   // colour at the end of life (lerp from startColor)
    AnimationCurve sizeOverLife = AnimationCurve::Constant(1); // factor over life 0..1
    Vec3 gravity{0, 0, 0};        // acceleration, units per second squared (world)
    float shapeRadius = 0;        // emit from inside a sphere of this radius
    float coneAngle = 25;         // degrees around the local up; 180 emits all round
    SimulationSpace simulationSpace = SimulationSpace::World;
    int maxParticles = 200;
    int seed = 1;

    static void Describe(Fields<ParticleSystem>& f);

    // Starts emitting from the beginning of a cycle; child systems play too.
    void Play(bool withChildren = true);
    // Stops emitting; live particles go on until they fade.
    void Stop(bool stopEmittingChildrenToo = true);
    // Drops every live particle at once.
    void Clear(bool withChildren = true);
    bool IsEmitting() const { return emitting_; }
    // Emitting or with live particles (children counted too).
    bool IsAlive(bool withChildren = true) const;
    // Adds `count` particles now.
    void Emit(int count);

    const std::vector<Particle>& Particles() const { return particles_; }

    // Advances by `seconds` (OnLateFrame does this with the engine frame delta).
    void Simulate(float seconds);

    void OnConstruct() override;
    void OnEnable() override;
    void OnLateFrame() override;

private:
    // Spent (nothing live, not emitting): a frame has nothing to do, and the late-frame
    // walk passes the system by until it is played or given particles.
    bool Spent() const { return particles_.empty() && !emitting_; }
    void RestWhenSpent() { SetHookResting(kHookLate, Spent()); }
    void Advance(float seconds);
    float Random01();
    float Range(Vec2 r) { return r.x + (r.y - r.x) * Random01(); }
    void SpawnOne();
    template <class Fn>
    void ForEachChildSystem(Fn&& fn) const;

    std::vector<Particle> particles_;
    uint64_t rng_ = 0;
    bool seeded_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitDebt_ = 0;
};

} // namespace Dravik

DRAVIK_ENUM(Dravik::SimulationSpace, {"Local", Dravik::SimulationSpace::Local}, {"World", Dravik::SimulationSpace::World})
