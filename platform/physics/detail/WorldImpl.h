// Private to platform/physics: the Bullet side of the physics world. Nothing outside
// this folder includes it (the game never sees Bullet).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Contact.h"
#include "platform/scene/Transform.h"

namespace Dravik {
class Scene;
class SceneObject;
class Transform;
class Collider;
class RigidBody;
class Ragdoll;
struct RagdollBone;
class PhysicsWorld;
}

namespace Dravik::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }
// Bit-exact comparisons: a pose that physics wrote reads back the same until someone moves it.
inline bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Bit-exact, so -0 and 0 differ and a NaN equals itself: equal bits give equal results.
inline bool SameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }
inline bool SameBits(Quat a, Quat b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }
inline bool SameBits(const btTransform& a, const btTransform& b) {
    auto same = [](const btVector3& x, const btVector3& y) { return std::memcmp(x.m_floats, y.m_floats, 3 * sizeof(btScalar)) == 0; };
    return same(a.getOrigin(), b.getOrigin()) && same(a.getBasis()[0], b.getBasis()[0]) &&
           same(a.getBasis()[1], b.getBasis()[1]) && same(a.getBasis()[2], b.getBasis()[2]);
}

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

// One Bullet collision object and what it stands for.
struct Shell {
    ShellKind kind = ShellKind::Static;
    std::unique_ptr<btCollisionObject> object;          // a btRigidBody for Body and RagdollPart
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // the top shape first, then compound children
    btCollisionShape* shape = nullptr;
    RigidBody* body = nullptr;       // Body: its component; Trigger: the body it rides on
    Collider* collider = nullptr;    // Static and Trigger
    std::vector<Collider*> members;  // Body: compound child index -> collider
    bool compound = false;
    Ragdoll* ragdoll = nullptr;      // RagdollPart
    Transform* excludeRoot = nullptr;// RagdollPart: never touches colliders under this
    uint32_t layers = 0;             // a bit per layer of its colliders
    uint32_t collides = 0;           // the layers those collide with
    btTransform offset = btTransform::getIdentity(); // Trigger on a body: pose in the body's frame
    Vec3 lastPosition;               // Static / static Trigger: the object's pose it was placed at
    Quat lastRotation;
    PlacementWatch watch;            // Body, Static, static Trigger: its transform when last read or written
    btTransform written;             // Body: the pose it last wrote to its transform ...
    bool hasWritten = false;         // ... and whether the transform still holds that write
    bool inWorld = false;
};

struct RagdollPart {
    std::unique_ptr<Shell> shell;
    SceneObject* bone = nullptr;
    std::weak_ptr<char> boneAlive;
    Vec3 centerOffset;   // body center in the bone's frame
    int depth = 0;
    PlacementWatch watch; // the bone as the part last wrote it
    btTransform written;  // the part's pose it wrote then
    bool hasWritten = false;
};

struct RagdollState {
    Ragdoll* owner = nullptr;
    std::vector<RagdollPart> parts;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
};

// A touching pair of colliders after a step, seen from `a` (the one that joined first).
struct PairRecord {
    uint64_t key = 0;
    Collider* a = nullptr;
    Collider* b = nullptr;
    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    bool trigger = false;
    Vec3 velocityA, velocityB;
    int pointCount = 0;
    std::array<ContactPoint, Contact::kMaxPoints> points; // normals toward a
};

struct PairEvent {
    enum Kind : uint8_t { Begin, Stay, End } kind;
    PairRecord* record;
};

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    ~WorldImpl();

    // ---- registration (component hooks) ----
    void RegisterCollider(Collider& c);
    void UnregisterCollider(Collider& c);
    void MarkDirty(Collider& c);
    void RegisterBody(RigidBody& b);
    void UnregisterBody(RigidBody& b);
    void MarkDirty(RigidBody& b);
    RigidBody* ResolveAttachment(const Collider& c) const;

    // ---- bodies ----
    btRigidBody* BulletBody(const RigidBody& b) const;
    void ApplyGravityFlag(RigidBody& b);

    // ---- ragdolls ----
    RagdollState* CreateRagdoll(Ragdoll& owner, const std::vector<RagdollBone>& bones, SceneObject& rig,
                                Vec3 velocity, float linearDamping, float angularDamping);
    void DestroyRagdoll(RagdollState* state);

    // ---- layers ----
    bool LayersCollide(int a, int b) const { return (matrix[static_cast<size_t>(a & 31)] >> (b & 31)) & 1u; }
    uint32_t CollideMaskOf(uint32_t layers) const;
    bool ShellsMayTouch(const Shell& a, const Shell& b) const;
    void OnLayerChanged(SceneObject& object);
    void RefreshAll();

    // ---- the step ----
    void Step(float dt);
    void CheckChains();
    void Rebuild();
    void RebuildBody(RigidBody& b);
    void BuildSolo(Collider& c);
    void SyncBefore(float dt);
    void SyncAfter();
    void CollectPairs();
    void Deliver();
    void DeliverSide(const PairRecord& r, PairEvent::Kind kind, bool sideA);
    size_t Listeners(Collider& self, const RigidBody* selfBody, Component::Hook hook); // its range's hook index
    void ForgetPairs(const Collider& c);

    // ---- helpers ----
    std::unique_ptr<btCollisionShape> MakeShape(const Collider& c) const;
    btTransform LocalPose(const Collider& c, const Transform* frame) const; // collider in frame's space
    uint64_t ChainOf(const Collider& c, const Transform* stop) const;
    void AddToWorld(Shell& s);
    void RemoveFromWorld(Shell& s);
    static Collider* ColliderOf(const Shell& s, int childIndex);
    static RigidBody* FindBody(const Transform& from); // nearest enabled body on it or above
    static bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b);
    void ForgetBody(const RigidBody& b);
    void Detach(Collider& c);
    float BulletDamping(float drag) const;

    PhysicsWorld& owner;
    Scene& scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::array<uint32_t, 32> matrix;
    Vec3 gravity{0, -9.81f, 0};
    float stepDt = 0.02f;

    uint32_t nextId = 1;
    std::vector<Collider*> colliders;   // registered, in registration order
    std::vector<RigidBody*> bodies;     // registered, in registration order
    std::vector<Collider*> dirtyColliders;
    std::vector<RigidBody*> dirtyBodies;
    std::vector<std::unique_ptr<RagdollState>> ragdolls;
    bool anyDirty = false;
    uint64_t chainsCheckedAt = ~uint64_t{0}; // the scene's structure version at the last CheckChains
    std::vector<Collider*> below; // reused by Rebuild

    std::vector<PairRecord> current, previous;
    std::vector<PairRecord> found;                    // reused by CollectPairs: one per run of manifold points
    std::vector<std::pair<uint64_t, uint32_t>> order; // reused by CollectPairs: key, index in found
    std::vector<PairEvent> events;
    bool delivering = false;
    std::vector<Ref<Component>> deliverTo; // reused by each delivery
    // Every collider's listener ranges (Collider::listenersFrom_) for one structure version.
    std::vector<Component*> listenerArena;
    uint64_t listenerArenaAt = ~uint64_t{0};
};

} // namespace Dravik::physics_detail
