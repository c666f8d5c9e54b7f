/*
 * Passes the scene's and the game's calls on to WorldImpl, which holds the Bullet world, the
 * gravity and the layer matrix. The matrix changes one pair at a time or from a JSON object, and
 * both ways end in RefreshAll. Settings load in a fixed order, layer names before the matrix that
 * refers to them.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"

namespace Dravik {

using namespace physics_detail;

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<WorldImpl>(*this)) {
    scene_.AddSystem(SystemStage::Physics, this);
}

PhysicsWorld::~PhysicsWorld() {
    scene_.RemoveSystem(this);
    // Destroyed while this object is still whole, since WorldImpl was built on it, and only after
    // the scene has stopped calling it.
    impl_.reset();
}

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    // Bullet's setGravity also overwrites the gravity of active bodies, so each body's own setting
    // has to be applied after it.
    for (RigidBody* b : impl_->bodies) impl_->ApplyGravityFlag(*b);
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    // The matrix is 32 rows of 32 bits: a larger number would index past it and shift out of
    // range.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("physics: layer numbers are 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
        return;
    }
    // Row x holds a bit for each layer x meets. Parting 3 and 5 clears bit 5 in row 3 and bit 3 in
    // row 5; ShellsMayTouch tests one direction only, so both rows must agree.
    auto set = [&](int x, int y) {
        uint32_t& row = impl_->matrix[static_cast<size_t>(x)];
        row = collide ? row | (1u << y) : row & ~(1u << y);
    };
    set(a, b);
    set(b, a);
    impl_->RefreshAll();
}

bool PhysicsWorld::ApplyCollisionMatrix(const nlohmann::json& collisions, const std::string& fileLabel,
                                        std::string& error) {
    if (!collisions.is_object()) {
        error = fileLabel + ": field \"collisions\": expected an object {\"LayerA\": {\"LayerB\": false}}";
        return false;
    }
    // Edits gather in a copy of the current matrix: an error halfway changes nothing, and pairs
    // not named keep their present value.
    std::array<uint32_t, 32> m = impl_->matrix;
    const LayerTable& layers = scene_.Layers();
    for (auto it = collisions.begin(); it != collisions.end(); ++it) {
        std::string where = fileLabel + ": field \"collisions." + it.key();
        int a = layers.NameToLayer(it.key());
        if (a < 0) {
            error = where + "\": expected a layer name listed in \"layers\"";
            return false;
        }
        if (!it->is_object()) {
            error = where + "\": expected an object of layer names to true or false";
            return false;
        }
        for (auto jt = it->begin(); jt != it->end(); ++jt) {
            int b = layers.NameToLayer(jt.key());
            if (b < 0) {
                error = where + "." + jt.key() + "\": expected a layer name listed in \"layers\"";
                return false;
            }
            if (!jt->is_boolean()) {
                error = where + "." + jt.key() + "\": expected true or false";
                return false;
            }
            bool on = jt->get<bool>();
            // A pair named from both sides takes the value visited last.
            auto set = [&](int x, int y) {
                uint32_t& row = m[static_cast<size_t>(x)];
                row = on ? row | (1u << y) : row & ~(1u << y);
            };
            set(a, b);
            set(b, a);
        }
    }
    impl_->matrix = m;
    impl_->RefreshAll();
    return true;
}

bool PhysicsWorld::LoadSettings(Scene& scene, std::string& error, const std::string& resourcePath) {
    Json j;
    if (!ReadJsonResource(resourcePath, j, error)) return false;
    // Must come first, as the matrix looks its names up in this table. If the matrix then fails,
    // this call has already taken effect.
    if (!SceneFile::ApplyLayers(scene, j, resourcePath, error)) return false;
    auto it = j.find("collisions");
    if (it == j.end()) return true;
    return Of(scene).ApplyCollisionMatrix(*it, resourcePath, error);
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }

void PhysicsWorld::RunStage(SystemStage stage, float dt) {
    if (stage == SystemStage::Physics) impl_->Step(dt);
}

void PhysicsWorld::OnLayerChanged(SceneObject& object) { impl_->OnLayerChanged(object); }

size_t PhysicsWorld::BodyCount() const { return static_cast<size_t>(impl_->world->getNumCollisionObjects()); }

size_t PhysicsWorld::TouchingPairCount() const { return impl_->previous.size(); }

// Counts overlapping boxes the filter let through, so the shapes themselves need not touch.
size_t PhysicsWorld::BroadphasePairCount() const {
    return static_cast<size_t>(impl_->world->getPairCache()->getNumOverlappingPairs());
}

} // namespace Dravik
