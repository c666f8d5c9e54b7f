// The physics world of one scene: rigid bodies, colliders, layers, contacts, triggers
// and ragdolls, simulated by Bullet in fixed steps. Found with
// scene.Extension<PhysicsWorld>(); it adds itself to the scene's Physics stage and is
// stepped once per fixed step (one substep of exactly the fixed delta, no interpolation).
//
// One step: structural changes (colliders and bodies added, enabled, disabled,
// destroyed, re-parented, layers changed) are applied; kinematic bodies take their pose
// from their transform or their physics move, teleported bodies take their transform's
// pose; Bullet steps; dynamic and moved bodies write their world pose to their
// transform; then contact and trigger callbacks are delivered in a stable order (by the
// order in which the colliders first joined the world). Callbacks may destroy objects
// or disable colliders: what is gone is skipped.
// Contacts are reported for every touching pair of colliders where at least one side
// has a body (kinematic bodies included), as the layer matrix allows. A touch that
// pushes nothing (a kinematic body against a static collider or another kinematic one,
// anything against a trigger) is looked for only while some component on either side
// handles that kind of event: Bullet does no work for touches nobody hears of.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Dravik {

namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld : public SceneExtension, public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    static PhysicsWorld& Of(Scene& scene) { return scene.Extension<PhysicsWorld>(); }

    // Reads layer names and the collision matrix of a physics settings file
    // (data/physics.json) into the scene's layer table and its world. On bad data the
    // error is one line naming the file and the field, and the matrix is left as it was.
    static bool LoadSettings(Scene& scene, std::string& error, const std::string& resourcePath = "physics.json");
    // The "collisions" object: {"LayerA": {"LayerB": false}} stops A and B touching
    // (both ways); pairs not named collide. Layer names come from the scene's table.
    bool ApplyCollisionMatrix(const nlohmann::json& collisions, const std::string& fileLabel, std::string& error);

    Vec3 Gravity() const;          // world units / s^2
    void SetGravity(Vec3 gravity);
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide); // symmetric

    // Steps the world by `dt` seconds now (the Physics stage calls this).
    void Step(float dt);
    void RunStage(SystemStage stage, float dt) override;
    void OnLayerChanged(SceneObject& object) override;
    bool HearsLayerChanges() const override { return true; }

    size_t BodyCount() const;      // Bullet bodies and collision objects in the world
    size_t TouchingPairCount() const;
    size_t BroadphasePairCount() const; // overlapping pairs Bullet keeps and tests each step

    Scene& GetScene() const { return scene_; }

private:
    // The Bullet side, for the physics components and the benchmarks' probe only.
    friend class Collider;
    friend class RigidBody;
    friend class Ragdoll;
    friend class PhysicsWorldProbe;
    physics_detail::WorldImpl& Impl() { return *impl_; }

    Scene& scene_;
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

} // namespace Dravik
