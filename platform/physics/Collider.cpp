/*
 * Connects colliders to their scene's physics world and turns their local sizes into world-unit
 * shapes. Enabling registers a collider with the world; disabling or destroying takes it out again
 * through world_. Each setter stores its value and then goes through Refresh, which marks the
 * collider dirty, and ShapeFor applies the scale it is given.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

using namespace physics_detail;

void Collider::OnEnable() { PhysicsWorld::Of(GetScene()).Impl().RegisterCollider(*this); }
void Collider::OnDisable() {
    if (world_) world_->UnregisterCollider(*this);
}
void Collider::OnDestroy() {
    if (world_) world_->UnregisterCollider(*this);
}

void Collider::SetTrigger(bool trigger) {
    isTrigger_ = trigger;
    Refresh();
}

void Collider::SetCenter(Vec3 center) {
    center_ = center;
    Refresh();
}

void Collider::Refresh() {
    // While world_ is null, a setter only stores its value.
    if (world_) world_->MarkDirty(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
    // The cached body counts only while registered and not dirty; otherwise it is looked up afresh
    // from the transform.
    if (registered_ && !dirty_) return attached_;
    return WorldImpl::FindBody(GetTransform());
}

namespace {
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
float Axis(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 2 ? v.z : v.y); }
} // namespace

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    DescribeCommon(f);
    f.Add("size", &BoxCollider::size_);
}
void BoxCollider::SetSize(Vec3 size) {
    size_ = size;
    Refresh();
}
ColliderShape BoxCollider::ShapeFor(Vec3 s) const {
    ColliderShape d;
    d.kind = ColliderShape::Box;
    d.halfExtents = Vec3::Scale(size_, s) * 0.5f;
    return d;
}

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    DescribeCommon(f);
    f.Add("radius", &SphereCollider::radius_);
}
void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    Refresh();
}
ColliderShape SphereCollider::ShapeFor(Vec3 s) const {
    ColliderShape d;
    d.kind = ColliderShape::Sphere;
    // A sphere stays round under uneven scale by taking the largest absolute axis: radius 0.5 at
    // scale (1, -3, 2) gives 1.5.
    d.radius = std::fabs(radius_) * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
    return d;
}

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    DescribeCommon(f);
    f.Add("radius", &CapsuleCollider::radius_).Add("height", &CapsuleCollider::height_).Add("direction", &CapsuleCollider::direction_);
}
void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    Refresh();
}
void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    Refresh();
}
void CapsuleCollider::SetDirection(CapsuleAxis axis) {
    direction_ = axis;
    Refresh();
}
ColliderShape CapsuleCollider::ShapeFor(Vec3 s) const {
    ColliderShape d;
    d.kind = ColliderShape::Capsule;
    d.axis = static_cast<int>(direction_);
    // The two axes across the capsule: for Y (1) they are 2 and 0. With radius 0.5, height 2 and
    // scale (1, 3, 2), the radius becomes 1 and the height 6.
    int a = (d.axis + 1) % 3, b = (d.axis + 2) % 3;
    d.radius = std::fabs(radius_) * MaxAbs(Axis(s, a), Axis(s, b));
    d.height = std::fabs(height_ * Axis(s, d.axis));
    return d;
}

} // namespace Dravik
