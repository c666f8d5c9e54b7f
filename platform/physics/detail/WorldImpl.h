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
inline bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}
inline bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
    return SameBits(a[0], b[0]) && SameBits(a[1], b[1]) && SameBits(a[2], b[2]);
}
inline bool SameBits(const btTransform& a, const btTransform& b) {
    return SameBits(a.getOrigin(), b.getOrigin()) && SameBits(a.getBasis(), b.getBasis());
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
    btTransform written;             // Body: the pose it last wrote to its transform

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
    uint8_t ListeningOf(const Shell& s) const;
    // After components came or went: the shells whose listeners changed get the pairs
    // they now need, and pairs nobody needs any more go.
    void RecheckListening();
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
    bool DeliverSide(const PairRecord& r, PairEvent::Kind kind, bool sideA); // true: no one to tell on that side
    size_t Listeners(Collider& self, const RigidBody* selfBody, Component::Hook hook); // its range's hook index
    void ForgetPairs(const Collider& c);

    // ---- helpers ----
    std::unique_ptr<btCollisionShape> MakeShape(const Collider& c) const;
    btTransform LocalPose(const Collider& c, const Transform* frame) const; // collider in frame's space
    uint64_t ChainOf(const Collider& c, const Transform* stop) const;
    void AddToWorld(Shell& s);
    void RemoveFromWorld(Shell& s);
    static ShellCollider ColliderOf(const Shell& s, int childIndex);
    static void SetContactColliders(Shell& s);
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
    uint64_t listeningCheckedAt = ~uint64_t{0}; // the scene's structure version at the last RecheckListening
    std::vector<Shell*> risen;                  // reused by RecheckListening

    // The colliders with a shell of their own (static ones and triggers), in
    // registration order, and their transforms: what SyncBefore places each step. Made
    // again after anything that may change a collider's shell.
    struct SoloPlacement {
        Shell* shell = nullptr;
        const Transform* transform = nullptr;
        const btRigidBody* rides = nullptr; // a trigger on a body: the body's Bullet body (may be null)
        // The body's pose the trigger was last placed from: while it reads the same, the
        // trigger's pose (nothing else sets it) would be set to the bits it holds.
        btTransform riddenFrom;
        bool hasRidden = false;
    };
    std::vector<SoloPlacement> solos;
    bool solosStale = true;
    std::vector<RigidBody*> writers; // reused by each step: the bodies SyncAfter may write, in order

    std::vector<PairRecord> current, previous;
    std::vector<PairRecord> found;                    // reused by CollectPairs when a pair came in several runs
    std::vector<ContactPoint> points;                 // reused by CollectPairs: the points of this step's records
    std::vector<std::pair<uint64_t, uint32_t>> order; // reused by CollectPairs: key, index in found
    std::vector<PairEvent> events;
    bool delivering = false;
    std::vector<Ref<Component>> deliverTo; // reused by each delivery
    // Every collider's listener ranges (Collider::listenersFrom_) for one structure version.
    std::vector<Component*> listenerArena;
    uint64_t listenerArenaAt = ~uint64_t{0};
};

} // namespace Dravik::physics_detail
