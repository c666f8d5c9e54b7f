// The Bullet world of a scene: made and taken down, its objects added and removed, and
// one fixed step in order.
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/core/Log.h"
#include "platform/physics/BulletMemory.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/PairFilter.h"
#include "platform/physics/detail/WorldImpl.h"

namespace Dravik::physics_detail {

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o), scene(o.GetScene()) {
    KeepBulletMemory();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravity));
    world->setForceUpdateAllAabbs(false); // static objects are updated when they move
    filter = std::make_unique<PairFilter>(*this);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    gCompoundChildShapePairCallback = &WorldImpl::ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &WorldImpl::ChildPairAllowed;
    matrix.fill(0xffffffffu);
    colliders.reserve(512);
    bodies.reserve(128);
    writers.reserve(128);
    solos.reserve(512);
    current.reserve(256);
    found.reserve(256);
    points.reserve(1024);
    order.reserve(256);
    previous.reserve(256);
    events.reserve(512);
    deliverTo.reserve(32);
}

WorldImpl::~WorldImpl() {
    for (auto& r : ragdolls) {
        for (auto& j : r->joints) world->removeConstraint(j.get());
        for (auto& p : r->parts) RemoveFromWorld(*p.shell);
        if (r->owner) r->owner->state_ = nullptr;
    }
    ragdolls.clear();
    for (Collider* c : colliders) {
        if (c->shell_ && c->shell_->kind != ShellKind::Body) {
            RemoveFromWorld(*c->shell_);
            shells.Give(*c->shell_);
        }
        c->shell_ = nullptr;
        c->registered_ = false;
        c->world_ = nullptr;
    }
    for (RigidBody* b : bodies) {
        RemoveFromWorld(*b->shell_);
        shells.Give(*b->shell_);
        b->shell_ = nullptr;
        b->registered_ = false;
        b->world_ = nullptr;
    }
}

btRigidBody* WorldImpl::BulletBody(const RigidBody& b) const {
    return b.shell_ && b.shell_->object ? static_cast<btRigidBody*>(b.shell_->object.get()) : nullptr;
}

float WorldImpl::BulletDamping(float drag) const {
    // Bullet scales velocity by (1 - d)^dt each step; we want 1 / (1 + drag * dt).
    if (drag <= 0) return 0;
    float perStep = 1.0f / (1.0f + drag * stepDt);
    return Clamp(1.0f - std::pow(perStep, 1.0f / stepDt), 0.0f, 1.0f);
}

void WorldImpl::AddToWorld(Shell& s) {
    if (s.inWorld || !s.object) return;
    if (auto* rb = btRigidBody::upcast(s.object.get())) {
        world->addRigidBody(rb, 1, -1);
        // Bullet appends a body that moves to its list of them.
        const btAlignedObjectArray<btRigidBody*>& moving = world->getNonStaticRigidBodies();
        const int last = moving.size() - 1;
        s.movingAt = last >= 0 && moving[last] == rb ? last : -1;
    } else {
        world->addCollisionObject(s.object.get(), 1, -1);
    }
    s.inWorld = true;
}

void WorldImpl::RemoveFromWorld(Shell& s) {
    if (!s.inWorld) return;
    if (auto* rb = btRigidBody::upcast(s.object.get())) {
        // Bullet's own removal looks for the body along its list of moving bodies from
        // the front, which for a level of a thousand opponents leaving is a walk along
        // thousands of them per body. Its removal is that search, a swap with the last
        // and the collision object's own removal: the same is done here from the known
        // place, leaving the list in the very order Bullet would.
        btAlignedObjectArray<btRigidBody*>& moving = world->getNonStaticRigidBodies();
        const int at = s.movingAt;
        if (at >= 0 && at < moving.size() && moving[at] == rb) {
            moving.removeAtIndex(at);
            if (at < moving.size()) static_cast<Shell*>(moving[at]->getUserPointer())->movingAt = at;
            world->btCollisionWorld::removeCollisionObject(rb);
        } else {
            world->removeRigidBody(rb);
        }
        s.movingAt = -1;
    } else {
        world->removeCollisionObject(s.object.get());
    }
    s.inWorld = false;
}

void WorldImpl::Step(float dt) {
    if (delivering) {
        Log::Error("physics: a step was asked for from inside a contact callback; ignored");
        return;
    }
    if (dt <= 0) return;
    stepDt = dt;
    CheckChains();
    Rebuild();
    RecheckListening();
    SyncBefore(dt);
    world->stepSimulation(dt, 0, dt);
    SyncAfter();
    CollectPairs();
    Deliver();
}

} // namespace Dravik::physics_detail
