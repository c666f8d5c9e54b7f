// Private to platform/physics (the game never sees Bullet): the touching pairs a step
// found and the events they make.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace Dravik {
class Collider;
class RigidBody;
}

namespace Dravik::physics_detail {

// A touching pair of colliders after a step, seen from `a` (the one that joined first).
// Its points live in the world's list of the step's points, so records stay small to
// sort and copy; only Begin and Stay read them, while that step's list is current.
struct PairRecord {
    PairRecord() = default;
    // Every field at once, so a record is written straight into its list.
    PairRecord(uint64_t key_, Collider* a_, Collider* b_, RigidBody* bodyA_, RigidBody* bodyB_, Vec3 velocityA_,
               Vec3 velocityB_, uint32_t firstPoint_, bool trigger_, uint32_t arrival_)
        : key(key_), a(a_), b(b_), bodyA(bodyA_), bodyB(bodyB_), velocityA(velocityA_), velocityB(velocityB_),
          firstPoint(firstPoint_), trigger(trigger_), arrival(arrival_) {}

    uint64_t key = 0;
    Collider* a = nullptr;
    Collider* b = nullptr;
    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    Vec3 velocityA, velocityB; // contacts only: triggers are told no velocities ...
    uint32_t firstPoint = 0;   // ... nor points: points[firstPoint, firstPoint + pointCount), normals toward a
    int pointCount = 0;
    bool trigger = false;
    uint32_t arrival = 0;      // its place in the step's manifold order
    // Per side, the structure version at which it had no one left to tell of a Stay, with
    // its body as it is here: while the version holds, that side of later Stays of the
    // pair tells nobody.
    uint64_t quietAtA = ~uint64_t{0}, quietAtB = ~uint64_t{0};
};

struct PairEvent {
    enum Kind : uint8_t { Begin, Stay, End } kind;
    PairRecord* record;
};

} // namespace Dravik::physics_detail
