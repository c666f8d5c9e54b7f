// What a contact or trigger callback is told. The physics layer fills these after each
// step and hands them to the components of both objects; the data is transient and
// valid only during the callback.
#pragma once

#include "platform/core/Math.h"

namespace Dravik {

class SceneObject;
class Collider;   // platform/physics
class RigidBody;  // platform/physics

struct ContactPoint {
    Vec3 point;   // world position
    Vec3 normal;  // world direction, pointing from the other object toward this one
    float separation = 0; // negative while penetrating, world units
};

struct Contact {
    SceneObject* other = nullptr;      // the other object (the one holding the other collider)
    Collider* otherCollider = nullptr;
    RigidBody* otherBody = nullptr;    // the other collider's attached body, or null
    Collider* thisCollider = nullptr;
    Vec3 relativeVelocity;             // this body's velocity minus the other's, world units/s
    static constexpr int kMaxPoints = 4;
    ContactPoint points[kMaxPoints];
    int pointCount = 0;
};

struct TriggerContact {
    SceneObject* other = nullptr;      // the object of the other collider
    Collider* otherCollider = nullptr;
    RigidBody* otherBody = nullptr;
    Collider* thisCollider = nullptr;
};

} // namespace Dravik
