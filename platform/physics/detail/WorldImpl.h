// Private to platform/physics: the Bullet side of the physics world. Nothing outside
// this folder includes it (the game never sees Bullet).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Math.h"
#include "platform/physics/detail/BulletMath.h"
#include "platform/physics/detail/PairFilter.h"
#include "platform/physics/detail/PairRecord.h"
#include "platform/physics/detail/RagdollState.h"
#include "platform/physics/detail/Shell.h"
#include "platform/physics/detail/ShellPool.h"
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

struct WorldImpl {
    explicit WorldImpl(PhysicsWorld& owner);
    struct BodyPlacement; // what a step's pose sync reads of a body (below)
    ~WorldImpl();

    // ---- registration (component hooks) ----
    void RegisterCollider(Collider& c);
    void UnregisterCollider(Collider& c);
    void MarkDirty(Collider& c);
    void RegisterBody(RigidBody& b);
    void UnregisterBody(RigidBody& b);
    void MarkDirty(RigidBody& b);
    RigidBody* ResolveAttachment(const Collider& c) const;
    // The collider among an object's components, by class: a layer set on a whole rig asks
    // about every component of every bone, and a cast each time costs more than the rest.
    bool IsCollider(const Component& c);
    std::unordered_map<const std::type_info*, bool> colliderClasses;

    // ---- bodies ----
    btRigidBody* BulletBody(const RigidBody& b) const;
    void ApplyGravityFlag(RigidBody& b);

    // ---- ragdolls ----
    RagdollState* CreateRagdoll(Ragdoll& owner, const std::vector<RagdollBone>& bones, SceneObject& rig,
                                Vec3 velocity, float linearDamping, float angularDamping);
    void DestroyRagdoll(RagdollState* state);
    // One bone's capsule body, in the world; jointed by JoinRagdollParts.
    RagdollPart MakeRagdollPart(Ragdoll& owner, const RagdollBone& desc, SceneObject& bone, Vec3 velocity,
                                float linearDamping, float angularDamping);
    void JoinRagdollParts(RagdollState& state, const std::vector<RagdollBone>& bones);

    // ---- layers ----
    bool LayersCollide(int a, int b) const { return (matrix[static_cast<size_t>(a & 31)] >> (b & 31)) & 1u; }
    uint32_t CollideMaskOf(uint32_t layers) const;
    bool ShellsMayTouch(const Shell& a, const Shell& b) const; // the pair filter's answer
    // Whether two shells could ever meet, layers and listeners aside: one of them moves,
    // and they are not one body's or one ragdoll's own parts.
    static bool ShellsMayMeet(const Shell& a, const Shell& b);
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
    // A body's shapes into `shapes` (emptied first), the top one first: its one
    // collider's own, or a compound of them.
    void BodyShapes(const RigidBody& b, Shell& s, std::vector<std::unique_ptr<btCollisionShape>>& shapes) const;
    // Flags, damping, axes, gravity and velocity of a body's Bullet body from its component.
    void SetUpBody(const RigidBody& b, const Shell& s, btRigidBody& body, Vec3 linear, Vec3 angular) const;
    void BuildSolo(Collider& c);
    void SyncBefore(float dt);
    void PlaceBodies(); // moved and teleported bodies into Bullet; notes the bodies that write back
    void ListPlacements(); // the bodies and the colliders with a shell of their own, again
    void PlaceSolos();  // static colliders moved by someone and triggers riding on bodies
    void SyncAfter();
    // Asks for the memory of the bodies a few places after list[i] (see PoseSync.cpp, the only user).
    static void PrefetchBody(const std::vector<BodyPlacement*>& list, size_t i);
    static void PrefetchBody(const std::vector<BodyPlacement>& list, size_t i);
    void CollectPairs();
    void ReadManifolds();      // this step's touching points into `current`, in manifold order
    void MergeRepeatedPairs(); // sorts `current` when a pair came in more than one run
    void FindEvents();         // begin, stay and end against `previous`
    void Deliver();
    bool DeliverSide(const PairRecord& r, PairEvent::Kind kind, bool sideA); // true: no one to tell on that side
    size_t Listeners(Collider& self, const RigidBody* selfBody, Component::Hook hook); // its range's hook index
    // Fills deliverTo with the listeners of `hook` that are on now; false when none is
    // left that handles it, on or off.
    bool GatherRecipients(Collider& self, const RigidBody* selfBody, Component::Hook hook);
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
    // Sets the body a collider moves with, keeping each body's count of them.
    static void SetAttached(Collider& c, RigidBody* body);
    float BulletDamping(float drag) const;

    PhysicsWorld& owner;
    Scene& scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<PairFilter> filter;
    ShellPool shells; // the shells of colliders and bodies (ragdoll parts own theirs)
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
    std::vector<Collider*> clean; // reused by Rebuild: the registered colliders not dirty
    std::vector<std::pair<uint32_t, RigidBody*>> bodyOrder; // reused by Rebuild: dirty bodies by id
    // Reused by RebuildBody: a body's new shapes, swapped with its old ones, so the lists
    // go round between shells instead of being made for each body built.
    std::vector<std::unique_ptr<btCollisionShape>> newShapes;
    uint64_t listeningCheckedAt = ~uint64_t{0}; // the scene's components version at the last RecheckListening
    std::vector<Shell*> risen;                  // reused by RecheckListening

    // What SyncBefore and SyncAfter visit each step, in flat lists made again after
    // anything that may change a shell (placementsStale). Each record holds what the
    // check "did anyone move it?" reads, so a body or collider nobody moved costs its
    // record and its transform's version, not a walk through its component and shell,
    // which a frame's other work has long pushed out of the cache.
    //
    // The colliders with a shell of their own (static ones and triggers), in
    // registration order, and their transforms.
    struct SoloPlacement {
        const Transform* transform = nullptr;
        PlacementWatch watch;               // static ones: a copy of the shell's, kept in step with it
        const btRigidBody* rides = nullptr; // a trigger on a body: the body's Bullet body (may be null)
        Shell* shell = nullptr;
        bool onBody = false;                // a trigger riding on a body
        bool hasRidden = false;
        // The body's pose the trigger was last placed from: while it reads the same, the
        // trigger's pose (nothing else sets it) would be set to the bits it holds.
        btTransform riddenFrom;
    };
    std::vector<SoloPlacement> solos;
    // The registered bodies, in the order of `bodies`.
    struct BodyPlacement {
        RigidBody* body = nullptr;
        Transform* transform = nullptr;
        PlacementWatch watch; // a copy of the shell's, kept in step with it
        Shell* shell = nullptr;
        btRigidBody* bullet = nullptr;
    };
    std::vector<BodyPlacement> placements;
    bool placementsStale = true;
    std::vector<BodyPlacement*> writers; // reused by each step: the bodies SyncAfter may write, in order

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
