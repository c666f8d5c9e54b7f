// Building shells: a Bullet object for each static collider and trigger, and one per
// body holding its colliders, from what was marked dirty since the last step.
#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

namespace {
// Up to this many bodies out of order are moved into place one by one; more are sorted.
constexpr size_t kFewOutOfPlace = 8;
} // namespace

void WorldImpl::SetContactColliders(Shell& s) {
    auto of = [](Collider* c) { return c ? ShellCollider{c, c->id_} : ShellCollider{}; };
    s.children.clear();
    s.childCount = 0;
    s.near.fill({});
    switch (s.kind) {
    case ShellKind::Static:
    case ShellKind::Trigger: s.near[0] = of(s.collider); break;
    case ShellKind::Body:
        if (!s.compound) {
            if (!s.members.empty()) s.near[0] = of(s.members.front());
            break;
        }
        for (Collider* m : s.members) s.children.push_back(of(m));
        s.childCount = static_cast<uint32_t>(s.children.size());
        for (size_t i = 0; i < Shell::kNearChildren && i < s.children.size(); ++i) s.near[i] = s.children[i];
        break;
    case ShellKind::RagdollPart: break;
    }
}

std::unique_ptr<btCollisionShape> WorldImpl::MakeShape(const Collider& c) const {
    ColliderShape d = c.ShapeFor(c.GetTransform().LossyScale());
    constexpr float kMin = 1e-4f;
    std::unique_ptr<btCollisionShape> shape;
    switch (d.kind) {
    case ColliderShape::Box:
        shape = std::make_unique<btBoxShape>(btVector3(std::max(std::fabs(d.halfExtents.x), kMin),
                                                       std::max(std::fabs(d.halfExtents.y), kMin),
                                                       std::max(std::fabs(d.halfExtents.z), kMin)));
        break;
    case ColliderShape::Sphere: shape = std::make_unique<btSphereShape>(std::max(d.radius, kMin)); break;
    case ColliderShape::Capsule: {
        float r = std::max(d.radius, kMin);
        float cylinder = std::max(d.height - 2 * r, 0.0f);
        if (d.axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (d.axis == 2) shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
    }
    }
    shape->setUserPointer(const_cast<Collider*>(&c));
    return shape;
}

btTransform WorldImpl::LocalPose(const Collider& c, const Transform* frame) const {
    const Transform& t = c.GetTransform();
    Quat q = t.Rotation();
    Vec3 center = t.Position() + q * Vec3::Scale(t.LossyScale(), c.center_);
    if (!frame) return ToBt(center, q);
    Quat inv = frame->Rotation().Inverse();
    return ToBt(inv * (center - frame->Position()), (inv * q).Normalized());
}

void WorldImpl::BuildSolo(Collider& c) {
    Shell* s = &shells.Take();
    s->kind = c.isTrigger_ ? ShellKind::Trigger : ShellKind::Static;
    s->collider = &c;
    s->body = c.attached_;
    s->shapes.push_back(MakeShape(c));
    s->shape = s->shapes.front().get();
    s->layers = 1u << (c.layer_ & 31);
    s->collides = CollideMaskOf(s->layers);
    s->listens = ListeningOf(*s);
    s->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s->object;
    o.setCollisionShape(s->shape);
    o.setUserPointer(s);
    int flags = c.isTrigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    const Transform& t = c.GetTransform();
    if (s->body) {
        s->offset = LocalPose(c, &s->body->GetTransform());
        btRigidBody* rb = BulletBody(*s->body);
        btTransform frame = rb ? rb->getWorldTransform() : ToBt(s->body->GetTransform().Position(), s->body->GetTransform().Rotation());
        o.setWorldTransform(frame * s->offset);
        o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        o.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        s->lastPosition = t.Position();
        s->lastRotation = t.Rotation();
        s->watch.Take(t);
        s->offset = btTransform(btQuaternion::getIdentity(), ToBt(Vec3::Scale(t.LossyScale(), c.center_)));
        o.setWorldTransform(ToBt(s->lastPosition, s->lastRotation) * s->offset);
        o.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        o.forceActivationState(ISLAND_SLEEPING);
    }
    c.shell_ = s;
    placementsStale = true;
    SetContactColliders(*s);
    AddToWorld(*s);
}

void WorldImpl::RebuildBody(RigidBody& b) {
    Shell& s = *b.shell_;
    placementsStale = true; // triggers riding on it look up its Bullet body again
    auto* rb = static_cast<btRigidBody*>(s.object.get());
    Vec3 linear = b.velocity_, angular = b.angularVelocity_;
    if (rb) {
        linear = FromBt(rb->getLinearVelocity());
        angular = FromBt(rb->getAngularVelocity());
        RemoveFromWorld(s);
    }
    std::sort(s.members.begin(), s.members.end(), [](const Collider* x, const Collider* y) { return x->id_ < y->id_; });

    std::vector<std::unique_ptr<btCollisionShape>>& shapes = newShapes;
    BodyShapes(b, s, shapes);
    s.layers = 0;
    for (Collider* m : s.members) s.layers |= 1u << (m->layer_ & 31);
    s.collides = CollideMaskOf(s.layers);
    s.pushes = !b.isKinematic_ && !s.members.empty();
    s.listens = ListeningOf(s);
    btCollisionShape* top = shapes.front().get();

    float mass = b.isKinematic_ ? 0.0f : std::max(b.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) top->calculateLocalInertia(mass, inertia);
    if (!rb) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, top, inertia);
        info.m_friction = 0.5f;
        s.object = std::make_unique<btRigidBody>(info);
        rb = static_cast<btRigidBody*>(s.object.get());
        rb->setUserPointer(&s);
        const Transform& t = b.GetTransform();
        b.lastPosition_ = t.Position();
        b.lastRotation_ = t.Rotation();
        s.watch.Take(t);
        btTransform pose = ToBt(b.lastPosition_, b.lastRotation_);
        rb->setWorldTransform(pose);
        rb->setInterpolationWorldTransform(pose);
    } else {
        rb->setCollisionShape(top);
        rb->setMassProps(mass, inertia);
    }
    s.hasWritten = false;
    s.shapes.swap(shapes);
    shapes.clear(); // the old shapes go only now that nothing points at them
    s.shape = top;
    SetContactColliders(s);
    SetUpBody(b, s, *rb, linear, angular);
    AddToWorld(s);
}

void WorldImpl::BodyShapes(const RigidBody& b, Shell& s, std::vector<std::unique_ptr<btCollisionShape>>& shapes) const {
    shapes.clear();
    s.compound = false;
    if (s.members.empty()) {
        shapes.push_back(std::make_unique<btSphereShape>(0.05f)); // a body with no colliders only falls
    } else if (s.members.size() == 1 && &s.members[0]->Object() == &b.Object() && Same(s.members[0]->center_, Vec3::Zero())) {
        shapes.push_back(MakeShape(*s.members[0]));
    } else {
        auto compound = std::make_unique<btCompoundShape>(false);
        btCompoundShape* raw = compound.get();
        shapes.push_back(std::move(compound));
        for (Collider* m : s.members) {
            shapes.push_back(MakeShape(*m));
            raw->addChildShape(LocalPose(*m, &b.GetTransform()), shapes.back().get());
        }
        s.compound = true;
    }
}

void WorldImpl::SetUpBody(const RigidBody& b, const Shell& s, btRigidBody& body, Vec3 linear, Vec3 angular) const {
    btRigidBody* rb = &body;
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.members.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb->setCollisionFlags(flags);
    rb->updateInertiaTensor();
    rb->forceActivationState(DISABLE_DEACTIVATION);
    rb->setDamping(BulletDamping(b.drag_), BulletDamping(b.angularDrag_));
    rb->setAngularFactor(btVector3(b.freezeRotationX_ ? 0.0f : 1.0f, b.freezeRotationY_ ? 0.0f : 1.0f,
                                   b.freezeRotationZ_ ? 0.0f : 1.0f));
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(b.useGravity_ ? ToBt(gravity) : btVector3(0, 0, 0));
    if (!b.isKinematic_) {
        rb->setLinearVelocity(ToBt(linear));
        rb->setAngularVelocity(ToBt(angular));
    } else {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setInterpolationWorldTransform(rb->getWorldTransform());
    }
}

void WorldImpl::ApplyGravityFlag(RigidBody& b) {
    if (btRigidBody* rb = BulletBody(b)) rb->setGravity(b.useGravity_ ? ToBt(gravity) : btVector3(0, 0, 0));
}

void WorldImpl::Rebuild() {
    if (!anyDirty) return;
    anyDirty = false;
    // A body that came or changed may claim colliders below it. Marking one that is dirty
    // already does nothing, so the walk down is only taken when some registered collider
    // below is not (a level built afresh has every one dirty, and few others are clean:
    // those are listed once, not looked for among all colliders per body).
    clean.clear();
    if (!dirtyBodies.empty())
        for (Collider* c : colliders)
            if (!c->dirty_) clean.push_back(c);
    for (size_t i = 0; i < dirtyBodies.size() && !clean.empty(); ++i) {
        const Transform& top = dirtyBodies[i]->GetTransform();
        bool cleanBelow = false;
        for (const Collider* c : clean)
            if (!c->dirty_ && c->GetTransform().IsChildOf(top)) {
                cleanBelow = true;
                break;
            }
        if (!cleanBelow) continue;
        below.clear();
        dirtyBodies[i]->Object().GetComponentsInChildren<Collider>(below);
        for (Collider* c : below) MarkDirty(*c);
    }
    for (size_t i = 0; i < dirtyColliders.size(); ++i) {
        Collider& c = *dirtyColliders[i];
        c.dirty_ = false;
        Detach(c);
        SetAttached(c, ResolveAttachment(c));
        c.layer_ = c.Object().Layer();
        c.chain_ = ChainOf(c, c.attached_ ? &c.attached_->GetTransform() : nullptr);
        if (c.isTrigger_ || !c.attached_) {
            BuildSolo(c);
        } else {
            c.attached_->shell_->members.push_back(&c);
            c.shell_ = c.attached_->shell_;
            MarkDirty(*c.attached_);
        }
    }
    dirtyColliders.clear();
    // By id, read once per body: a new level's bodies are scattered over memory, and a
    // sort that read them at every comparison would wait for each many times over.
    bodyOrder.clear();
    for (RigidBody* b : dirtyBodies) bodyOrder.emplace_back(b->id_, b);
    // Ids are unique: the pointers never decide. A level's bodies come in the order of
    // their ids, often with a body from before marked again after them (the ball, after
    // a restart): each of the few out of place is moved to its place, where a sort of
    // all would compare a thousand of them again.
    size_t outOfPlace = 0;
    for (size_t i = 1; i < bodyOrder.size(); ++i) outOfPlace += bodyOrder[i] < bodyOrder[i - 1];
    if (outOfPlace > 0) {
        if (outOfPlace <= kFewOutOfPlace) {
            for (size_t i = 1; i < bodyOrder.size(); ++i) {
                if (!(bodyOrder[i] < bodyOrder[i - 1])) continue;
                auto at = std::upper_bound(bodyOrder.begin(), bodyOrder.begin() + static_cast<std::ptrdiff_t>(i), bodyOrder[i]);
                std::rotate(at, bodyOrder.begin() + static_cast<std::ptrdiff_t>(i),
                            bodyOrder.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            }
        } else {
            std::sort(bodyOrder.begin(), bodyOrder.end());
        }
        for (size_t i = 0; i < bodyOrder.size(); ++i) dirtyBodies[i] = bodyOrder[i].second;
    }
    for (RigidBody* b : dirtyBodies) {
        b->dirty_ = false;
        RebuildBody(*b);
    }
    dirtyBodies.clear();
    anyDirty = false;
}

} // namespace Dravik::physics_detail
