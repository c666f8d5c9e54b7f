#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f.Add("playOnEnable", &ParticleSystem::playOnEnable).Add("looping", &ParticleSystem::looping);
    f.Add("duration", &ParticleSystem::duration).Add("emissionRate", &ParticleSystem::emissionRate);
    f.Add("bursts", &ParticleSystem::bursts).Add("lifetime", &ParticleSystem::lifetime);
    f.Add("startSpeed", &ParticleSystem::startSpeed).Add("startSize", &ParticleSystem::startSize);
    f.Add("startColor", &ParticleSystem::startColor).Add("endColor", &ParticleSystem::endColor);
    f.Add("sizeOverLife", &ParticleSystem::sizeOverLife).Add("gravity", &ParticleSystem::gravity);
    f.Add("shapeRadius", &ParticleSystem::shapeRadius).Add("coneAngle", &ParticleSystem::coneAngle);
    f.Add("simulationSpace", &ParticleSystem::simulationSpace).Add("maxParticles", &ParticleSystem::maxParticles);
    f.Add("seed", &ParticleSystem::seed);
}

template <class Fn>
void ParticleSystem::ForEachChildSystem(Fn&& fn) const {
    // The nearest systems below this one; each of them takes care of its own children.
    struct Walk {
        static void Down(const Transform& t, Fn& f) {
            for (Transform* child : t.Children()) {
                bool found = false;
                for (auto& c : child->Object().Components())
                    if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !c->Expired()) {
                        f(*p);
                        found = true;
                    }
                if (!found) Down(*child, f);
            }
        }
    };
    Walk::Down(GetTransform(), fn);
}

void ParticleSystem::OnConstruct() {
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    RestWhenSpent();
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play(false);
}

float ParticleSystem::Random01() {
    if (!seeded_) {
        // Seeded at the first draw, after the fields were set; never zero.
        rng_ = static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        seeded_ = true;
    }
    // xorshift64*
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 24); // [0, 1)
}

void ParticleSystem::Play(bool withChildren) {
    emitting_ = true;
    cycleTime_ = 0;
    emitDebt_ = 0;
    RestWhenSpent();
    if (withChildren) ForEachChildSystem([](ParticleSystem& p) { p.Play(true); });
}

void ParticleSystem::Stop(bool stopEmittingChildrenToo) {
    emitting_ = false;
    RestWhenSpent();
    if (stopEmittingChildrenToo) ForEachChildSystem([](ParticleSystem& p) { p.Stop(true); });
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    RestWhenSpent();
    if (withChildren) ForEachChildSystem([](ParticleSystem& p) { p.Clear(true); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (emitting_ || !particles_.empty()) return true;
    bool alive = false;
    if (withChildren) ForEachChildSystem([&](ParticleSystem& p) { alive = alive || p.IsAlive(true); });
    return alive;
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) SpawnOne();
    RestWhenSpent();
}

void ParticleSystem::SpawnOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    if (particles_.capacity() < static_cast<size_t>(maxParticles)) particles_.reserve(static_cast<size_t>(maxParticles));
    // Direction inside a cone around local up, uniform over the cap's area.
    float cosMax = std::cos(Clamp(coneAngle, 0, 180) * kDeg2Rad);
    float cosT = 1 - (1 - cosMax) * Random01();
    float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    float phi = 2 * kPi * Random01();
    Vec3 dir{sinT * std::cos(phi), cosT, sinT * std::sin(phi)};
    Vec3 offset;
    if (shapeRadius > 0) {
        float r = shapeRadius * std::cbrt(Random01());
        offset = dir * r;
    }
    Particle p;
    p.lifetime = std::max(1e-3f, Range(lifetime));
    p.startSize = Range(startSize);
    float speed = Range(startSpeed);
    const Transform& t = GetTransform();
    if (simulationSpace == SimulationSpace::World) {
        p.simPosition = t.TransformPoint(offset);
        p.velocity = t.TransformDirection(dir) * speed;
    } else {
        p.simPosition = offset;
        p.velocity = dir * speed;
    }
    p.position = simulationSpace == SimulationSpace::World ? p.simPosition : t.TransformPoint(p.simPosition);
    p.size = p.startSize * sizeOverLife.Evaluate(0);
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (!Spent()) Advance(dt);
    RestWhenSpent();
}

void ParticleSystem::Advance(float dt) {
    if (dt < 0) dt = 0;
    // Age, move and fade the live ones; dead ones are swapped out (order stays reproducible).
    const Transform& t = GetTransform();
    Vec3 g = simulationSpace == SimulationSpace::World ? gravity : t.InverseTransformDirection(gravity);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.simPosition += p.velocity * dt;
        float life = p.age / p.lifetime;
        p.size = p.startSize * sizeOverLife.Evaluate(life);
        p.color = Color::Lerp(startColor, endColor, life);
        p.position = simulationSpace == SimulationSpace::World ? p.simPosition : t.TransformPoint(p.simPosition);
        ++i;
    }
    if (!emitting_) return;
    // Emission over this step: rate, then the bursts whose time was reached.
    float cycle = std::max(duration, 1e-3f);
    float remaining = dt;
    while (emitting_) {
        float step = std::min(remaining, cycle - cycleTime_);
        emitDebt_ += emissionRate * step;
        int whole = static_cast<int>(emitDebt_ + 1e-4f); // sums of rate * dt fall just short
        emitDebt_ -= static_cast<float>(whole);
        Emit(whole);
        float end = cycleTime_ + step;
        bool cycleEnds = end >= cycle;
        // A burst fires when the cycle clock reaches its time; one timed at or past the
        // cycle's end fires as the cycle ends.
        for (const ParticleBurst& b : bursts)
            if (b.time >= cycleTime_ && (b.time < end || (cycleEnds && b.time >= cycle))) Emit(b.count);
        cycleTime_ = end;
        remaining -= step;
        if (!cycleEnds) break;
        if (!looping) {
            emitting_ = false;
            break;
        }
        cycleTime_ = 0;
        if (remaining <= 0) break;
    }
}

// Most systems are spent most of the time (an effect waiting for its moment): those rest
// this hook and are not called at all; one is called here until its last particle goes.
void ParticleSystem::OnLateFrame() {
    if (!Spent()) Advance(Time().deltaTime);
    RestWhenSpent();
}

} // namespace Dravik
