// For benchmarks that set raw Bullet beside the game's world: the world's Bullet
// objects and the pair filters that decide which of them meet. Game code never uses it
// (it names Bullet types); nothing here changes the world.
#pragma once

#include <memory>

class btDiscreteDynamicsWorld;
struct btOverlapFilterCallback;

namespace Dravik {

class PhysicsWorld;

namespace physics_detail {
struct WorldImpl;
class PairFilter;
}

class PhysicsWorldProbe {
public:
    explicit PhysicsWorldProbe(PhysicsWorld& world);
    ~PhysicsWorldProbe();
    PhysicsWorldProbe(const PhysicsWorldProbe&) = delete;
    PhysicsWorldProbe& operator=(const PhysicsWorldProbe&) = delete;

    btDiscreteDynamicsWorld& BulletWorld() const;
    // The filter the world pairs its objects with: only the pairs whose touches push
    // something or are heard by some component, as the layer matrix allows.
    btOverlapFilterCallback& PairFilter() const;
    // Pairs every two objects of which one moves, as Bullet left alone would (layers
    // and listeners aside; a body's own colliders and a ragdoll's own parts still never
    // meet). For objects that share the world's user pointers only.
    btOverlapFilterCallback& EveryPairFilter() const;

private:
    physics_detail::WorldImpl& impl_;
    std::unique_ptr<physics_detail::PairFilter> everyPair_;
};

} // namespace Dravik
