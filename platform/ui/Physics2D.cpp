/*
 * Keeps bodies and colliders listed in the scene's UiIndex from construction to destruction, and
 * installs the UiSystem when one is enabled. A body's queued move is applied once and then
 * forgotten.
 */
#include "platform/ui/Physics2D.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/UiIndex.h"
#include "platform/ui/UiSystem.h"

namespace Dravik {

Vec2 RigidBody2D::Position() const { return GetTransform().Position().XY(); }

void RigidBody2D::ApplyPendingMove() {
    if (!pending_) return;
    // Only x and y move; the depth is kept.
    Vec3 p = GetTransform().Position();
    GetTransform().SetPosition({pending_->x, pending_->y, p.z});
    pending_.reset();
}

void RigidBody2D::OnConstruct() { UiIndex::Of(GetScene()).bodies.Add(*this); }

void RigidBody2D::OnEnable() { UiSystem::Install(GetScene()); }

void RigidBody2D::OnDestroy() {
    // Looked up rather than created, as the index may be absent by now.
    if (auto* index = GetScene().FindExtension<UiIndex>()) index->bodies.Remove(*this);
}

bool Collider2D::OverlapPoint(Vec2 world) const {
    const Transform& t = GetTransform();
    // The point is put at the object's own depth before it goes into local space.
    Vec3 local = t.InverseTransformPoint({world.x, world.y, t.Position().z});
    return ContainsLocal({local.x, local.y});
}

void Collider2D::OnConstruct() { UiIndex::Of(GetScene()).colliders.Add(*this); }

void Collider2D::OnEnable() { UiSystem::Install(GetScene()); }

void Collider2D::OnDestroy() {
    if (auto* index = GetScene().FindExtension<UiIndex>()) index->colliders.Remove(*this);
}

} // namespace Dravik
