/*
 * Keeps a body's settings in plain fields and passes changes on to the physics world, which owns
 * the Bullet body. Enabling registers the component; after that, changes of mass, drag or the
 * kinematic flag mark it dirty and take effect at the next Rebuild, while gravity and velocities
 * reach an existing Bullet body at once. Until there is one, velocities wait in the fields and
 * RebuildBody starts the new body with them. Physics moves are only stored here, as a target and a
 * flag.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

using namespace physics_detail;

void RigidBody::Describe(Fields<RigidBody>& f) {
    f.Add("mass", &RigidBody::mass_)
        .Add("isKinematic", &RigidBody::isKinematic_)
        .Add("useGravity", &RigidBody::useGravity_)
        .Add("drag", &RigidBody::drag_)
        .Add("angularDrag", &RigidBody::angularDrag_)
        .Add("freezeRotationX", &RigidBody::freezeRotationX_)
        .Add("freezeRotationY", &RigidBody::freezeRotationY_)
        .Add("freezeRotationZ", &RigidBody::freezeRotationZ_);
}

void RigidBody::OnEnable() { PhysicsWorld::Of(GetScene()).Impl().RegisterBody(*this); }
void RigidBody::OnDisable() {
    if (world_) world_->UnregisterBody(*this);
}
void RigidBody::OnDestroy() {
    // Harmless after OnDisable: UnregisterBody returns at once for a body that is no longer
    // registered.
    if (world_) world_->UnregisterBody(*this);
}

void RigidBody::SetMass(float mass) {
    // Zero and negative masses become 1e-4, since Bullet would treat a zero mass as static.
    mass_ = mass > 0 ? mass : 1e-4f;
    if (world_) world_->MarkDirty(*this);
}

void RigidBody::SetKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (world_) world_->MarkDirty(*this);
}

void RigidBody::SetUseGravity(bool use) {
    useGravity_ = use;
    // Needs no rebuild. Without a Bullet body this does nothing, and SetUpBody reads the flag when
    // one is built.
    if (world_) world_->ApplyGravityFlag(*this);
}

void RigidBody::SetDrag(float drag) {
    drag_ = drag < 0 ? 0 : drag;
    if (world_) world_->MarkDirty(*this);
}

void RigidBody::SetAngularDrag(float drag) {
    angularDrag_ = drag < 0 ? 0 : drag;
    if (world_) world_->MarkDirty(*this);
}

Vec3 RigidBody::Velocity() const {
    // The simulation changes the Bullet value without touching the field, so the field answers
    // only while there is no Bullet body.
    if (btRigidBody* rb = world_ ? world_->BulletBody(*this) : nullptr) return FromBt(rb->getLinearVelocity());
    return velocity_;
}

void RigidBody::SetVelocity(Vec3 velocity) {
    velocity_ = velocity;
    if (btRigidBody* rb = world_ ? world_->BulletBody(*this) : nullptr) rb->setLinearVelocity(ToBt(velocity));
}

Vec3 RigidBody::AngularVelocity() const {
    if (btRigidBody* rb = world_ ? world_->BulletBody(*this) : nullptr) return FromBt(rb->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    angularVelocity_ = velocity;
    if (btRigidBody* rb = world_ ? world_->BulletBody(*this) : nullptr) rb->setAngularVelocity(ToBt(velocity));
}

void RigidBody::AddVelocityChange(Vec3 change) {
    if (btRigidBody* rb = world_ ? world_->BulletBody(*this) : nullptr) {
        rb->setLinearVelocity(rb->getLinearVelocity() + ToBt(change));
        velocity_ = FromBt(rb->getLinearVelocity());
    } else {
        velocity_ += change;
    }
}

void RigidBody::MovePosition(Vec3 worldPosition) {
    movePosition_ = worldPosition;
    hasMovePosition_ = true;
}

void RigidBody::MoveRotation(Quat worldRotation) {
    moveRotation_ = worldRotation;
    hasMoveRotation_ = true;
}

Vec3 RigidBody::Position() const { return GetTransform().Position(); }
Quat RigidBody::Rotation() const { return GetTransform().Rotation(); }

} // namespace Dravik
