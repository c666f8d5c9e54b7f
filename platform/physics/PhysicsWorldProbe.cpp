/*
 * Hands out references into a living world's WorldImpl, so a probe must not outlive its
 * PhysicsWorld; only the second filter, which ignores layers and listeners, is its own.
 */
#include "platform/physics/PhysicsWorldProbe.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/PairFilter.h"
#include "platform/physics/detail/WorldImpl.h"

namespace Dravik {

PhysicsWorldProbe::PhysicsWorldProbe(PhysicsWorld& world)
    : impl_(world.Impl()),
      everyPair_(std::make_unique<physics_detail::PairFilter>(impl_, physics_detail::PairFilter::Pairs::Every)) {}

// Defined here because unique_ptr needs the complete PairFilter to delete it.
PhysicsWorldProbe::~PhysicsWorldProbe() = default;

btDiscreteDynamicsWorld& PhysicsWorldProbe::BulletWorld() const { return *impl_.world; }

btOverlapFilterCallback& PhysicsWorldProbe::PairFilter() const { return *impl_.filter; }

btOverlapFilterCallback& PhysicsWorldProbe::EveryPairFilter() const { return *everyPair_; }

} // namespace Dravik
