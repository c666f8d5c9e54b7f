// Colliders and bodies joining and leaving the world, and what marks them to be built
// again: a change of layer, of the matrix or of the chain of parents they sit under.
#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

namespace {
// Removes `item` from a list kept in registration order. A level goes away in the
// reverse of the order it came in, so the one leaving is looked for from the end:
// usually the last, and a whole level leaves without a walk along the list per member.
template <class T>
void EraseFromEnd(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}
} // namespace

void WorldImpl::SetAttached(Collider& c, RigidBody* body) {
    if (c.attached_ == body) return;
    if (c.attached_) --c.attached_->attachedColliders_;
    c.attached_ = body;
    if (body) ++body->attachedColliders_;
}

RigidBody* WorldImpl::FindBody(const Transform& from) {
    for (const Transform* t = &from; t; t = t->Parent())
        for (auto& comp : t->Object().Components())
            if (auto* b = dynamic_cast<RigidBody*>(comp.get()); b && b->registered_) return b;
    return nullptr;
}

RigidBody* WorldImpl::ResolveAttachment(const Collider& c) const { return FindBody(c.GetTransform()); }

uint64_t WorldImpl::ChainOf(const Collider& c, const Transform* stop) const {
    uint64_t h = 1469598103934665603ull;
    for (const Transform* t = &c.GetTransform(); t && t != stop; t = t->Parent())
        h = (h ^ reinterpret_cast<uintptr_t>(t->Parent())) * 1099511628211ull;
    return h;
}

void WorldImpl::RegisterCollider(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.world_ = this;
    if (!c.id_) c.id_ = nextId++;
    colliders.push_back(&c);
    placementsStale = true;
    MarkDirty(c);
}

void WorldImpl::UnregisterCollider(Collider& c) {
    if (!c.registered_) return;
    ForgetPairs(c);
    Detach(c);
    EraseFromEnd(colliders, &c);
    placementsStale = true;
    if (c.dirty_) EraseFromEnd(dirtyColliders, &c);
    c.registered_ = false;
    c.dirty_ = false;
    SetAttached(c, nullptr);
}

void WorldImpl::MarkDirty(Collider& c) {
    if (!c.registered_ || c.dirty_) return;
    c.dirty_ = true;
    dirtyColliders.push_back(&c);
    anyDirty = true;
}

void WorldImpl::Detach(Collider& c) {
    Shell* s = c.shell_;
    if (!s) return;
    c.shell_ = nullptr;
    placementsStale = true;
    if (s->kind == ShellKind::Body) {
        std::erase(s->members, &c);
        if (s->body) MarkDirty(*s->body);
    } else {
        RemoveFromWorld(*s);
        shells.Give(*s);
    }
}

void WorldImpl::RegisterBody(RigidBody& b) {
    if (b.registered_) return;
    b.registered_ = true;
    b.world_ = this;
    if (!b.id_) b.id_ = nextId++;
    bodies.push_back(&b);
    placementsStale = true;
    b.shell_ = &shells.Take();
    b.shell_->kind = ShellKind::Body;
    b.shell_->body = &b;
    MarkDirty(b);
}

void WorldImpl::UnregisterBody(RigidBody& b) {
    if (!b.registered_) return;
    if (btRigidBody* rb = BulletBody(b)) {
        b.velocity_ = FromBt(rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(rb->getAngularVelocity());
    }
    ForgetBody(b);
    // Its colliders (and triggers riding on it) look for a new home next step. A
    // collider is in the body's shell only while attached to it, so the count says
    // whether there is any (none, when a level goes: its colliders went first).
    if (b.attachedColliders_ > 0)
        for (Collider* c : colliders) {
            if (c->attached_ != &b && !(c->shell_ && c->shell_->body == &b)) continue;
            Detach(*c);
            SetAttached(*c, nullptr);
            MarkDirty(*c);
        }
    RemoveFromWorld(*b.shell_);
    shells.Give(*b.shell_);
    b.shell_ = nullptr;
    EraseFromEnd(bodies, &b);
    placementsStale = true;
    if (b.dirty_) EraseFromEnd(dirtyBodies, &b);
    b.dirty_ = false;
    b.registered_ = false;
}

void WorldImpl::MarkDirty(RigidBody& b) {
    if (!b.registered_) return;
    if (!b.dirty_) {
        b.dirty_ = true;
        dirtyBodies.push_back(&b);
    }
    anyDirty = true;
}

bool WorldImpl::IsCollider(const Component& c) {
    auto [at, added] = colliderClasses.try_emplace(&typeid(c), false);
    if (added) at->second = dynamic_cast<const Collider*>(&c) != nullptr;
    return at->second;
}

void WorldImpl::OnLayerChanged(SceneObject& object) {
    for (auto& comp : object.Components()) {
        if (!IsCollider(*comp)) continue;
        auto* c = static_cast<Collider*>(comp.get());
        if (c->registered_ && c->layer_ != object.Layer()) MarkDirty(*c);
    }
}

void WorldImpl::RefreshAll() {
    for (Collider* c : colliders) MarkDirty(*c);
    for (RigidBody* b : bodies) MarkDirty(*b);
    for (auto& r : ragdolls)
        for (auto& p : r->parts) {
            p.shell->collides = CollideMaskOf(p.shell->layers);
            RemoveFromWorld(*p.shell);
            AddToWorld(*p.shell);
        }
}

void WorldImpl::CheckChains() {
    // A chain of parents changes only with the scene's structure (a re-parenting, an
    // object made or destroyed), and after each check every collider that is not dirty
    // holds its current chain: while the structure stays as it was, none can differ.
    uint64_t version = scene.StructureVersion();
    if (version == chainsCheckedAt) return;
    chainsCheckedAt = version;
    for (Collider* c : colliders) {
        if (c->dirty_) continue;
        const Transform* stop = c->attached_ ? &c->attached_->GetTransform() : nullptr;
        if (ChainOf(*c, stop) != c->chain_) MarkDirty(*c);
    }
}

} // namespace Dravik::physics_detail
