// Private to platform/physics (the game never sees Bullet): a shell is one Bullet
// collision object and what it stands for (a static collider, a trigger, a body with its
// colliders, a ragdoll part).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/detail/BulletMath.h"
#include "platform/scene/Transform.h"

namespace Dravik {
class Collider;
class RigidBody;
class Ragdoll;
}

namespace Dravik::physics_detail {

// A transform's world version as physics last took it. The version moves with every
// change that can move the transform (its own, an ancestor's, a re-parenting anywhere
// up the chain), so while it reads the same the world pose is the one physics saw and
// need not be asked for again. This lets a step skip the transforms nobody moved. A
// version that moved without the pose changing (a value set to what it was) only costs
// the exact comparison that follows.
class PlacementWatch {
public:
    // True when `t` is the transform taken last and has not changed since.
    bool Unchanged(const Transform& t) const { return &t == t_ && t.WorldVersion() == version_; }
    void Take(const Transform& t) {
        t_ = &t;
        version_ = t.WorldVersion();
    }
    void Forget() { t_ = nullptr; }

private:
    const Transform* t_ = nullptr; // null: nothing taken
    uint64_t version_ = 0;
};

enum class ShellKind : uint8_t { Static, Trigger, Body, RagdollPart };

// Bits of Shell::listens: some component that may be told of its touches handles
// contacts (begin, stay or end) / trigger events (enter or exit).
constexpr uint8_t kHearsContacts = 1;
constexpr uint8_t kHearsTriggers = 2;

// A collider as reading contacts needs it: kept on the shell when its colliders are set,
// so a step's contacts are read without visiting the colliders themselves.
struct ShellCollider {
    Collider* collider = nullptr;
    uint32_t id = 0; // the collider's id_ (fixed once given)
};

// One Bullet collision object and what it stands for. Laid out by use: what reading a
// step's contacts needs comes first, with the object, in one cache line; then what
// syncing its pose around a step needs.
struct alignas(64) Shell {
    static constexpr size_t kNearChildren = 2;
    ShellKind kind = ShellKind::Static;
    bool compound = false;
    // A dynamic body or ragdoll part: its touches push. Other touches (a kinematic body
    // against a static collider, anything against a trigger) only ever tell listeners.
    bool pushes = false;
    uint8_t listens = 0;             // kHears* bits: who on its colliders' objects hears their touches
    uint32_t childCount = 0;         // compound: the children in `children`
    RigidBody* body = nullptr;       // Body: its component; Trigger: the body it rides on
    // Who a contact point on it belongs to, as set by the last build: for a compound,
    // its first children (the rest only in `children`); else the collider of a Static
    // or Trigger shell or of a Body's one shape (none for an empty body, a ragdoll part).
    std::array<ShellCollider, kNearChildren> near{};
    std::unique_ptr<btCollisionObject> object;          // a btRigidBody for Body and RagdollPart

    alignas(64) PlacementWatch watch; // Body, Static, static Trigger: its transform when last read or written
    bool hasWritten = false;         // Body: whether the transform still holds the write in `written`
    bool inWorld = false;
    // A body in the world that moves: its place in Bullet's list of such bodies, so it
    // leaves that list without a search along it (-1: not known, searched for).
    int movingAt = -1;
    btTransform written = btTransform::getIdentity(); // Body: the pose it last wrote to its transform

    std::vector<ShellCollider> children; // compound: per child index
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // the top shape first, then compound children
    btCollisionShape* shape = nullptr;
    Collider* collider = nullptr;    // Static and Trigger
    std::vector<Collider*> members;  // Body: compound child index -> collider
    Ragdoll* ragdoll = nullptr;      // RagdollPart
    Transform* excludeRoot = nullptr;// RagdollPart: never touches colliders under this
    uint32_t layers = 0;             // a bit per layer of its colliders
    uint32_t collides = 0;           // the layers those collide with
    btTransform offset = btTransform::getIdentity(); // Trigger on a body: pose in the body's frame
    Vec3 lastPosition;               // Static / static Trigger: the object's pose it was placed at
    Quat lastRotation;
};

} // namespace Dravik::physics_detail
