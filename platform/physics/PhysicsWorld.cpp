#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/core/Log.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"

namespace Dravik {

using namespace physics_detail;

namespace {

// A manifold point closer than this counts as touching (world units). Resting contacts
// hover around zero; a little slack keeps them from flickering between begin and end.
constexpr float kTouchDistance = 0.01f;

struct Filter : btOverlapFilterCallback {
    explicit Filter(const WorldImpl& w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* s0 = static_cast<const Shell*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* s1 = static_cast<const Shell*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return s0 && s1 && world.ShellsMayTouch(*s0, *s1);
    }
    const WorldImpl& world;
};

SceneObject* ObjectOf(const Shell& s) {
    if (s.collider) return &s.collider->Object();
    if (s.body) return &s.body->Object();
    return nullptr;
}

} // namespace

// ====================================================================== WorldImpl

WorldImpl::WorldImpl(PhysicsWorld& o) : owner(o), scene(o.GetScene()) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravity));
    world->setForceUpdateAllAabbs(false); // static objects are updated when they move
    filter = std::make_unique<Filter>(*this);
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
            delete c->shell_;
        }
        c->shell_ = nullptr;
        c->registered_ = false;
        c->world_ = nullptr;
    }
    for (RigidBody* b : bodies) {
        RemoveFromWorld(*b->shell_);
        delete b->shell_;
        b->shell_ = nullptr;
        b->registered_ = false;
        b->world_ = nullptr;
    }
}

bool WorldImpl::ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ca = static_cast<const Collider*>(a->getUserPointer());
    auto* cb = static_cast<const Collider*>(b->getUserPointer());
    if (!ca || !cb || !ca->world_) return true;
    return ca->world_->LayersCollide(ca->layer_, cb->layer_);
}

uint32_t WorldImpl::CollideMaskOf(uint32_t layers) const {
    uint32_t mask = 0;
    for (int i = 0; i < 32; ++i)
        if (layers & (1u << i)) mask |= matrix[static_cast<size_t>(i)];
    return mask;
}

bool WorldImpl::ShellsMayTouch(const Shell& a, const Shell& b) const {
    auto moves = [](const Shell& s) {
        return s.kind == ShellKind::Body || s.kind == ShellKind::RagdollPart || (s.kind == ShellKind::Trigger && s.body);
    };
    if (!moves(a) && !moves(b)) return false;
    if (a.kind == ShellKind::RagdollPart && b.kind == ShellKind::RagdollPart) {
        if (a.ragdoll == b.ragdoll) return false;
    } else if (a.kind == ShellKind::RagdollPart || b.kind == ShellKind::RagdollPart) {
        const Shell& part = a.kind == ShellKind::RagdollPart ? a : b;
        const Shell& other = a.kind == ShellKind::RagdollPart ? b : a;
        SceneObject* o = ObjectOf(other);
        if (o && part.excludeRoot && o->GetTransform().IsChildOf(*part.excludeRoot)) return false;
    }
    if (a.body && a.body == b.body) return false;
    if ((a.layers & b.collides) == 0) return false;
    const bool trigger = a.kind == ShellKind::Trigger || b.kind == ShellKind::Trigger;
    if (!trigger && (a.pushes || b.pushes)) return true;
    // A touch that pushes nothing matters only to whoever hears of it: without a
    // listener on either side, Bullet need not find it at all.
    return ((a.listens | b.listens) & (trigger ? kHearsTriggers : kHearsContacts)) != 0;
}

uint8_t WorldImpl::ListeningOf(const Shell& s) const {
    // The components a touch of one of its colliders is told to: those on the
    // collider's object and on its body's object (see Listeners).
    uint8_t hears = 0;
    auto scan = [&](const SceneObject& o) {
        for (auto& comp : o.Components()) {
            if (comp->Expired()) continue;
            if (!comp->HookUnused(Component::kHookContactBegin) || !comp->HookUnused(Component::kHookContactStay) ||
                !comp->HookUnused(Component::kHookContactEnd))
                hears |= kHearsContacts;
            if (!comp->HookUnused(Component::kHookTriggerEnter) || !comp->HookUnused(Component::kHookTriggerExit))
                hears |= kHearsTriggers;
        }
    };
    auto side = [&](const Collider& c) {
        scan(c.Object());
        if (s.body && &s.body->Object() != &c.Object()) scan(s.body->Object());
    };
    switch (s.kind) {
    case ShellKind::Static:
    case ShellKind::Trigger:
        if (s.collider) side(*s.collider);
        break;
    case ShellKind::Body:
        for (const Collider* m : s.members) side(*m);
        break;
    case ShellKind::RagdollPart: break; // its touches are told to no one
    }
    return hears;
}

namespace {

// Drops the pairs the filter no longer lets through.
struct DropUnwantedPairs : btOverlapCallback {
    explicit DropUnwantedPairs(const btOverlapFilterCallback& f) : filter(f) {}
    bool processOverlap(btBroadphasePair& pair) override {
        return !filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
    const btOverlapFilterCallback& filter;
};

// Offers the pair cache every proxy overlapping one proxy's box (the filter decides).
struct OfferPairs : btBroadphaseAabbCallback {
    OfferPairs(btBroadphaseProxy* s, btOverlappingPairCache& c) : self(s), cache(c) {}
    bool process(const btBroadphaseProxy* other) override {
        if (other != self) cache.addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
        return true;
    }
    btBroadphaseProxy* self;
    btOverlappingPairCache& cache;
};

} // namespace

void WorldImpl::RecheckListening() {
    // Who listens changes only with the components there are, which move the structure
    // version; shells built since carry their own already.
    const uint64_t version = scene.StructureVersion();
    if (version == listeningCheckedAt) return;
    listeningCheckedAt = version;
    risen.clear();
    bool fell = false;
    auto check = [&](Shell& s) {
        const uint8_t now = ListeningOf(s);
        if (now == s.listens) return;
        if (now & ~s.listens) risen.push_back(&s);
        if (s.listens & ~now) fell = true;
        s.listens = now;
    };
    for (Collider* c : colliders)
        if (c->shell_ && c->shell_->kind != ShellKind::Body) check(*c->shell_);
    for (RigidBody* b : bodies) check(*b->shell_);
    btOverlappingPairCache& cache = *world->getPairCache();
    if (fell) {
        DropUnwantedPairs drop(*filter);
        cache.processAllOverlappingPairs(&drop, dispatcher.get());
    }
    for (Shell* s : risen) {
        if (!s->inWorld) continue;
        btBroadphaseProxy* proxy = s->object->getBroadphaseHandle();
        OfferPairs offer(proxy, cache);
        broadphase->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, offer);
    }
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

ShellCollider WorldImpl::ColliderOf(const Shell& s, int childIndex) {
    if (!s.compound) return s.near[0];
    if (childIndex < 0 || static_cast<uint32_t>(childIndex) >= s.childCount) return {};
    const auto i = static_cast<size_t>(childIndex);
    return i < Shell::kNearChildren ? s.near[i] : s.children[i];
}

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
    if (auto* rb = btRigidBody::upcast(s.object.get()))
        world->addRigidBody(rb, 1, -1);
    else
        world->addCollisionObject(s.object.get(), 1, -1);
    s.inWorld = true;
}

void WorldImpl::RemoveFromWorld(Shell& s) {
    if (!s.inWorld) return;
    if (auto* rb = btRigidBody::upcast(s.object.get()))
        world->removeRigidBody(rb);
    else
        world->removeCollisionObject(s.object.get());
    s.inWorld = false;
}

// ---------------------------------------------------------------- registration

void WorldImpl::RegisterCollider(Collider& c) {
    if (c.registered_) return;
    c.registered_ = true;
    c.world_ = this;
    if (!c.id_) c.id_ = nextId++;
    colliders.push_back(&c);
    solosStale = true;
    MarkDirty(c);
}

void WorldImpl::UnregisterCollider(Collider& c) {
    if (!c.registered_) return;
    ForgetPairs(c);
    Detach(c);
    std::erase(colliders, &c);
    solosStale = true;
    std::erase(dirtyColliders, &c);
    c.registered_ = false;
    c.dirty_ = false;
    c.attached_ = nullptr;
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
    solosStale = true;
    if (s->kind == ShellKind::Body) {
        std::erase(s->members, &c);
        if (s->body) MarkDirty(*s->body);
    } else {
        RemoveFromWorld(*s);
        delete s;
    }
}

void WorldImpl::RegisterBody(RigidBody& b) {
    if (b.registered_) return;
    b.registered_ = true;
    b.world_ = this;
    if (!b.id_) b.id_ = nextId++;
    bodies.push_back(&b);
    b.shell_ = new Shell();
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
    // Its colliders (and triggers riding on it) look for a new home next step.
    for (Collider* c : colliders) {
        if (c->attached_ != &b && !(c->shell_ && c->shell_->body == &b)) continue;
        Detach(*c);
        c->attached_ = nullptr;
        MarkDirty(*c);
    }
    RemoveFromWorld(*b.shell_);
    delete b.shell_;
    b.shell_ = nullptr;
    std::erase(bodies, &b);
    solosStale = true;
    std::erase(dirtyBodies, &b);
    b.registered_ = false;
}

void WorldImpl::MarkDirty(RigidBody& b) {
    if (!b.registered_) return;
    if (std::find(dirtyBodies.begin(), dirtyBodies.end(), &b) == dirtyBodies.end()) dirtyBodies.push_back(&b);
    anyDirty = true;
}

void WorldImpl::OnLayerChanged(SceneObject& object) {
    for (auto& comp : object.Components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->registered_ && c->layer_ != object.Layer()) MarkDirty(*c);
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

// ---------------------------------------------------------------- building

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
    auto* s = new Shell();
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
    solosStale = true;
    SetContactColliders(*s);
    AddToWorld(*s);
}

void WorldImpl::RebuildBody(RigidBody& b) {
    Shell& s = *b.shell_;
    solosStale = true; // triggers riding on it look up its Bullet body again
    auto* rb = static_cast<btRigidBody*>(s.object.get());
    Vec3 linear = b.velocity_, angular = b.angularVelocity_;
    if (rb) {
        linear = FromBt(rb->getLinearVelocity());
        angular = FromBt(rb->getAngularVelocity());
        RemoveFromWorld(s);
    }
    std::sort(s.members.begin(), s.members.end(), [](const Collider* x, const Collider* y) { return x->id_ < y->id_; });

    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    s.compound = false;
    s.layers = 0;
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
    s.shapes = std::move(shapes); // the old shapes go only now that nothing points at them
    s.shape = top;
    SetContactColliders(s);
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
    AddToWorld(s);
}

void WorldImpl::ApplyGravityFlag(RigidBody& b) {
    if (btRigidBody* rb = BulletBody(b)) rb->setGravity(b.useGravity_ ? ToBt(gravity) : btVector3(0, 0, 0));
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

void WorldImpl::Rebuild() {
    if (!anyDirty) return;
    anyDirty = false;
    // A body that came or changed may claim colliders below it. Marking one that is dirty
    // already does nothing, so the walk down is only taken when some registered collider
    // below is not (a level built afresh has every one dirty).
    for (size_t i = 0; i < dirtyBodies.size(); ++i) {
        const Transform& top = dirtyBodies[i]->GetTransform();
        bool cleanBelow = false;
        for (const Collider* c : colliders)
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
        c.attached_ = ResolveAttachment(c);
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
    std::sort(dirtyBodies.begin(), dirtyBodies.end(), [](const RigidBody* x, const RigidBody* y) { return x->id_ < y->id_; });
    for (RigidBody* b : dirtyBodies) RebuildBody(*b);
    dirtyBodies.clear();
    anyDirty = false;
}

// ---------------------------------------------------------------- the step

void WorldImpl::SyncBefore(float) {
    writers.clear();
    for (RigidBody* b : bodies) {
        Shell& s = *b->shell_;
        auto* rb = static_cast<btRigidBody*>(s.object.get());
        const Transform& t = b->GetTransform();
        bool teleported = false;
        if (!s.watch.Unchanged(t)) {
            Vec3 p = t.Position();
            Quat q = t.Rotation();
            teleported = !Same(p, b->lastPosition_) || !Same(q, b->lastRotation_);
            b->lastPosition_ = p;
            b->lastRotation_ = q;
            s.watch.Take(t);
            s.hasWritten = false; // someone else moved it since physics wrote it
        }
        bool moves = b->hasMovePosition_ || b->hasMoveRotation_;
        b->writeBack_ = moves;
        if (!b->isKinematic_ || moves) writers.push_back(b);
        if (!teleported && !moves) continue;
        Vec3 pos = b->lastPosition_;
        Quat rot = b->lastRotation_;
        if (!teleported && !b->isKinematic_) {
            const btTransform& now = rb->getWorldTransform();
            pos = FromBt(now.getOrigin());
            rot = FromBt(now.getRotation());
        }
        if (b->hasMovePosition_) pos = b->movePosition_;
        if (b->hasMoveRotation_) rot = b->moveRotation_.Normalized();
        b->hasMovePosition_ = b->hasMoveRotation_ = false;
        btTransform pose = ToBt(pos, rot);
        rb->setWorldTransform(pose);
        // A kinematic body keeps its previous pose as the start of its sweep, so Bullet
        // gives it the velocity of the move; a dynamic one is simply placed.
        if (!b->isKinematic_) rb->setInterpolationWorldTransform(pose);
    }
    if (solosStale) {
        solosStale = false;
        solos.clear();
        for (Collider* c : colliders) {
            Shell* s = c->shell_;
            if (!s || s->kind == ShellKind::Body) continue;
            SoloPlacement& solo = solos.emplace_back();
            solo.shell = s;
            solo.transform = &c->GetTransform();
            solo.rides = s->body ? BulletBody(*s->body) : nullptr;
        }
    }
    for (SoloPlacement& solo : solos) {
        Shell* s = solo.shell;
        if (s->body) {
            if (!solo.rides) continue;
            const btTransform& frame = solo.rides->getWorldTransform();
            if (solo.hasRidden && SameBits(frame, solo.riddenFrom)) continue;
            solo.riddenFrom = frame;
            solo.hasRidden = true;
            s->object->setWorldTransform(frame * s->offset);
            continue;
        }
        const Transform& t = *solo.transform;
        if (s->watch.Unchanged(t)) continue;
        s->watch.Take(t);
        Vec3 p = t.Position();
        Quat q = t.Rotation();
        if (Same(p, s->lastPosition) && Same(q, s->lastRotation)) continue;
        s->lastPosition = p;
        s->lastRotation = q;
        s->object->setWorldTransform(ToBt(p, q) * s->offset);
        world->updateSingleAabb(s->object.get());
    }
}

// A pose is written only when it differs from the last one written or the transform
// was touched since: writing the same pose into the same transforms again would give
// the same bits, so resting and unmoved bodies cost no transform math.
void WorldImpl::SyncAfter() {
    // The bodies that may write, as SyncBefore found them: the dynamic ones and those
    // moved this step (others keep writeBack_ false), in the order of `bodies`.
    for (RigidBody* b : writers) {
        b->writeBack_ = false;
        Shell& s = *b->shell_;
        auto* rb = static_cast<btRigidBody*>(s.object.get());
        const btTransform& pose = rb->getWorldTransform();
        Transform& t = b->GetTransform();
        // While the transform holds the last write, a part of the pose that kept its bits
        // would be set to the very bits it holds (same inputs, same parents): only what
        // moved is set again. A resting body sets nothing.
        const bool holds = s.hasWritten && s.watch.Unchanged(t);
        const bool samePosition = holds && SameBits(pose.getOrigin(), s.written.getOrigin());
        const bool sameRotation = holds && SameBits(pose.getBasis(), s.written.getBasis());
        if (samePosition && sameRotation) continue;
        if (!samePosition) t.SetPosition(FromBt(pose.getOrigin()));
        if (!sameRotation) t.SetRotation(FromBt(pose.getRotation()));
        b->lastPosition_ = t.Position();
        b->lastRotation_ = t.Rotation();
        s.watch.Take(t);
        s.written = pose;
        s.hasWritten = true;
    }
    for (auto& r : ragdolls)
        for (RagdollPart& p : r->parts) {
            if (p.boneAlive.expired()) continue;
            const btTransform& pose = p.shell->object->getWorldTransform();
            Transform& t = p.bone->GetTransform();
            if (p.hasWritten && SameBits(pose, p.written) && p.watch.Unchanged(t)) continue;
            Quat q = FromBt(pose.getRotation());
            t.SetRotation(q);
            t.SetPosition(FromBt(pose.getOrigin()) - q * p.centerOffset);
            p.watch.Take(t);
            p.written = pose;
            p.hasWritten = true;
        }
}

namespace {

// A side's velocity for a contact: a collider of a contact (not a trigger) is static or
// on a body, and only a body's shell is its Bullet body.
Vec3 ContactVelocity(const Shell& s, const btCollisionObject& o) {
    if (s.kind != ShellKind::Body || !s.body) return Vec3::Zero();
    return FromBt(static_cast<const btRigidBody&>(o).getLinearVelocity());
}

// Sorts records whose keys are all different by insertion, which is quick on the
// nearly sorted order the manifolds come in. False (the order left part sorted) when it
// would take long or two keys are equal.
bool SortDistinctKeys(std::vector<PairRecord>& records) {
    size_t budget = 4 * records.size();
    const auto begin = records.begin();
    for (size_t i = 1; i < records.size(); ++i) {
        const uint64_t key = records[i].key;
        if (records[i - 1].key < key) continue;
        const auto at = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(i), key,
                                         [](uint64_t k, const PairRecord& r) { return k < r.key; });
        if (at != begin && (at - 1)->key == key) return false;
        const auto moves = static_cast<size_t>((begin + static_cast<std::ptrdiff_t>(i)) - at);
        if (moves > budget) return false;
        budget -= moves;
        const PairRecord moved = records[i];
        std::move_backward(at, begin + static_cast<std::ptrdiff_t>(i), begin + static_cast<std::ptrdiff_t>(i) + 1);
        *at = moved;
    }
    return true;
}

} // namespace

void WorldImpl::CollectPairs() {
    // One record per run of points of a pair, in manifold order.
    current.clear();
    points.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* s0 = static_cast<const Shell*>(o0->getUserPointer());
        auto* s1 = static_cast<const Shell*>(o1->getUserPointer());
        if (!s0 || !s1) continue;
        bool trigger = s0->kind == ShellKind::Trigger || s1->kind == ShellKind::Trigger;
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            const ShellCollider c0 = ColliderOf(*s0, pt.m_index0);
            const ShellCollider c1 = ColliderOf(*s1, pt.m_index1);
            if (!c0.collider || !c1.collider || c0.collider == c1.collider) continue;
            bool swap = c0.id > c1.id;
            const ShellCollider& a = swap ? c1 : c0;
            const ShellCollider& b = swap ? c0 : c1;
            uint64_t key = (static_cast<uint64_t>(a.id) << 32) | b.id;
            if (current.empty() || current.back().key != key) {
                // A collider's attached body is its shell's (for a trigger, the one it rides on).
                const Shell& sa = swap ? *s1 : *s0;
                const Shell& sb = swap ? *s0 : *s1;
                current.emplace_back(key, a.collider, b.collider, sa.body, sb.body,
                                     trigger ? Vec3::Zero() : ContactVelocity(sa, swap ? *o1 : *o0),
                                     trigger ? Vec3::Zero() : ContactVelocity(sb, swap ? *o0 : *o1),
                                     static_cast<uint32_t>(points.size()), trigger, static_cast<uint32_t>(current.size()));
            }
            PairRecord& r = current.back();
            if (!trigger && r.pointCount < Contact::kMaxPoints) { // a trigger is told no points
                ++r.pointCount; // its points are the last ones: a record takes points only while it is the last
                ContactPoint& cp = points.emplace_back();
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                Vec3 normalOnB = FromBt(pt.m_normalWorldOnB); // from body 1 toward body 0
                cp.normal = swap ? -normalOnB : normalOnB;
                cp.separation = pt.getDistance();
            }
        }
    }
    // Sorted by key. Keys of different pairs differ, and then there is one sorted order
    // only, however it is found: mostly in place, with few moves. When two are equal (a
    // pair met in more than one manifold) their points are merged in the order std::sort
    // leaves them, so that case goes back to the manifold order and sorts as it always did.
    if (!SortDistinctKeys(current)) {
        std::sort(current.begin(), current.end(), [](const PairRecord& x, const PairRecord& y) { return x.arrival < y.arrival; });
        found.swap(current);
        // Through a list of keys, so the records themselves move once.
        order.clear();
        for (size_t i = 0; i < found.size(); ++i) order.push_back({found[i].key, static_cast<uint32_t>(i)});
        std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        // One record per pair of colliders, however many manifolds it came from.
        current.clear();
        for (const auto& [key, index] : order) {
            const PairRecord& from = found[index];
            if (!current.empty() && current.back().key == key) {
                PairRecord& into = current.back();
                // The merged points go at the end of the list, after the ones already merged.
                if (into.firstPoint + static_cast<uint32_t>(into.pointCount) != points.size()) {
                    const uint32_t first = static_cast<uint32_t>(points.size());
                    for (int k = 0; k < into.pointCount; ++k) {
                        const ContactPoint p = points[into.firstPoint + static_cast<uint32_t>(k)];
                        points.push_back(p);
                    }
                    into.firstPoint = first;
                }
                for (int k = 0; k < from.pointCount && into.pointCount < Contact::kMaxPoints; ++k) {
                    const ContactPoint p = points[from.firstPoint + static_cast<uint32_t>(k)];
                    points.push_back(p);
                    ++into.pointCount;
                }
                continue;
            }
            current.push_back(from);
        }
    }

    events.clear();
    size_t i = 0, j = 0;
    while (i < previous.size() || j < current.size()) {
        if (j == current.size() || (i < previous.size() && previous[i].key < current[j].key)) {
            if (previous[i].a) events.push_back({PairEvent::End, &previous[i]});
            ++i;
        } else if (i == previous.size() || current[j].key < previous[i].key) {
            events.push_back({PairEvent::Begin, &current[j]});
            ++j;
        } else {
            const PairRecord& was = previous[i];
            PairRecord& now = current[j];
            if (was.a) {
                if (!now.trigger) events.push_back({PairEvent::Stay, &now}); // a trigger tells no Stay
                if (was.bodyA == now.bodyA) now.quietAtA = was.quietAtA;
                if (was.bodyB == now.bodyB) now.quietAtB = was.quietAtB;
            } else {
                events.push_back({PairEvent::Begin, &now});
            }
            ++i;
            ++j;
        }
    }
}

void WorldImpl::ForgetPairs(const Collider& c) {
    for (auto* list : {&current, &previous})
        for (PairRecord& r : *list)
            if (r.a == &c || r.b == &c) r.a = r.b = nullptr;
}

void WorldImpl::ForgetBody(const RigidBody& b) {
    for (auto* list : {&current, &previous})
        for (PairRecord& r : *list) {
            if (r.bodyA == &b) {
                r.bodyA = nullptr;
                r.quietAtA = ~uint64_t{0}; // found quiet with the body
            }
            if (r.bodyB == &b) {
                r.bodyB = nullptr;
                r.quietAtB = ~uint64_t{0};
            }
        }
}

size_t WorldImpl::Listeners(Collider& self, const RigidBody* selfBody, Component::Hook hook) {
    const SceneObject* bodyObject = selfBody && &selfBody->Object() != &self.Object() ? &selfBody->Object() : nullptr;
    // Every component added or destroyed moves the structure version. Destroyed ones are
    // left out (the scene frees them later without moving it again), so the pointers
    // kept are alive while the version holds. A new version starts the shared list over,
    // and every collider's ranges with it.
    const uint64_t version = scene.StructureVersion();
    if (listenerArenaAt != version) {
        listenerArena.clear();
        listenerArenaAt = version;
    }
    if (self.listenersBody_ != bodyObject) {
        self.listenersBody_ = bodyObject;
        self.listenersAt_.fill(~uint64_t{0});
    }
    const auto h = static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hook)) -
                                       std::countr_zero(static_cast<unsigned>(Component::kHookContactBegin)));
    if (self.listenersAt_[h] != version) {
        self.listenersAt_[h] = version;
        const size_t from = listenerArena.size();
        auto gather = [&](const SceneObject& o) {
            for (auto& comp : o.Components())
                if (!comp->HookUnused(hook) && !comp->Expired()) listenerArena.push_back(comp.get());
        };
        gather(self.Object());
        if (bodyObject) gather(*bodyObject);
        self.listenersFrom_[h] = static_cast<uint32_t>(from);
        self.listenersCount_[h] = static_cast<uint32_t>(listenerArena.size() - from);
    }
    return h;
}

bool WorldImpl::DeliverSide(const PairRecord& r, PairEvent::Kind kind, bool sideA) {
    if (!r.a || !r.b) return false;
    if (r.trigger && kind == PairEvent::Stay) return false;
    Collider* self = sideA ? r.a : r.b;
    Collider* other = sideA ? r.b : r.a;
    RigidBody* selfBody = sideA ? r.bodyA : r.bodyB;
    RigidBody* otherBody = sideA ? r.bodyB : r.bodyA;

    // Components whose hook is known to be the empty default are left out: calling it
    // again would do nothing, so the others are told exactly as before.
    Component::Hook hook = r.trigger                  ? (kind == PairEvent::Begin ? Component::kHookTriggerEnter
                                                                                  : Component::kHookTriggerExit)
                           : kind == PairEvent::Begin ? Component::kHookContactBegin
                           : kind == PairEvent::Stay  ? Component::kHookContactStay
                                                      : Component::kHookContactEnd;
    deliverTo.clear();
    const size_t h = Listeners(*self, selfBody, hook);
    // A hook found unused stays unused, so such a component leaves the range for good.
    Component** listeners = listenerArena.data() + self->listenersFrom_[h];
    const uint32_t count = self->listenersCount_[h];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Component* comp = listeners[i];
        if (comp->HookUnused(hook)) continue;
        listeners[kept++] = comp;
        if (comp->IsActiveAndEnabled()) deliverTo.emplace_back(comp);
    }
    self->listenersCount_[h] = kept;
    if (deliverTo.empty()) return kept == 0;

    Contact contact;
    TriggerContact trigger;
    if (r.trigger) {
        trigger.other = &other->Object();
        trigger.otherCollider = other;
        trigger.otherBody = otherBody;
        trigger.thisCollider = self;
    } else {
        contact.other = &other->Object();
        contact.otherCollider = other;
        contact.otherBody = otherBody;
        contact.thisCollider = self;
        contact.relativeVelocity = sideA ? r.velocityA - r.velocityB : r.velocityB - r.velocityA;
        if (kind != PairEvent::End) {
            contact.pointCount = r.pointCount;
            for (int k = 0; k < r.pointCount; ++k) {
                contact.points[k] = points[r.firstPoint + static_cast<uint32_t>(k)];
                if (!sideA) contact.points[k].normal = -contact.points[k].normal;
            }
        }
    }

    for (size_t k = 0; k < deliverTo.size(); ++k) {
        Component* comp = deliverTo[k].Get();
        if (!comp || !comp->IsActiveAndEnabled()) continue;
        if (!r.a || !r.b) return false; // an earlier callback took one of the colliders away
        switch (hook) {
        case Component::kHookTriggerEnter: scene.Invoke(*comp, [&] { comp->OnTriggerEnter(trigger); }); break;
        case Component::kHookTriggerExit: scene.Invoke(*comp, [&] { comp->OnTriggerExit(trigger); }); break;
        case Component::kHookContactBegin: scene.Invoke(*comp, [&] { comp->OnContactBegin(contact); }); break;
        case Component::kHookContactStay: scene.Invoke(*comp, [&] { comp->OnContactStay(contact); }); break;
        default: scene.Invoke(*comp, [&] { comp->OnContactEnd(contact); }); break;
        }
    }
    return false;
}

void WorldImpl::Deliver() {
    delivering = true;
    for (size_t e = 0; e < events.size(); ++e) {
        PairEvent ev = events[e];
        PairRecord& r = *ev.record;
        // A side of a Stay found with no one to tell stays so while no component comes
        // or goes (the lists only lose the ones found to ignore it): it is skipped.
        const bool stay = ev.kind == PairEvent::Stay && !r.trigger;
        for (bool sideA : {true, false}) {
            uint64_t& quietAt = sideA ? r.quietAtA : r.quietAtB;
            const uint64_t version = scene.StructureVersion();
            if (stay && quietAt == version) continue;
            if (DeliverSide(r, ev.kind, sideA) && stay) quietAt = version; // nothing was called: the version held
        }
    }
    delivering = false;
    deliverTo.clear();
    std::swap(previous, current);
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

// ---------------------------------------------------------------- ragdolls

RagdollState* WorldImpl::CreateRagdoll(Ragdoll& owner, const std::vector<RagdollBone>& bones, SceneObject& rig,
                                       Vec3 velocity, float linearDamping, float angularDamping) {
    auto state = std::make_unique<RagdollState>();
    state->owner = &owner;
    for (const RagdollBone& desc : bones) {
        SceneObject* bone = rig.Name() == desc.name ? &rig : rig.FindDescendant(desc.name);
        if (!bone) {
            Log::Warning("ragdoll on \"" + owner.Object().Name() + "\": no bone named \"" + desc.name + "\" under \"" +
                         rig.Name() + "\"");
            continue;
        }
        const Transform& t = bone->GetTransform();
        Vec3 s = t.LossyScale();
        float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), 1e-4f});
        float radius = std::max(desc.radius * scale, 1e-3f);
        float length = std::max(desc.length * scale, 2 * radius);
        RagdollPart part;
        part.bone = bone;
        part.boneAlive = bone->Token();
        part.centerOffset = Vec3(0, (desc.alongPositiveY ? 0.5f : -0.5f) * length, 0);
        for (const Transform* p = t.Parent(); p; p = p->Parent()) ++part.depth;
        part.shell = std::make_unique<Shell>();
        Shell& sh = *part.shell;
        sh.kind = ShellKind::RagdollPart;
        sh.pushes = true;
        sh.ragdoll = &owner;
        sh.excludeRoot = &owner.GetTransform();
        sh.layers = 1u << (bone->Layer() & 31);
        sh.collides = CollideMaskOf(sh.layers);
        sh.shapes.push_back(std::make_unique<btCapsuleShape>(radius, length - 2 * radius));
        sh.shape = sh.shapes.front().get();
        float mass = std::max(desc.mass, 1e-3f);
        btVector3 inertia;
        sh.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, sh.shape, inertia);
        info.m_linearDamping = linearDamping;
        info.m_angularDamping = angularDamping;
        info.m_friction = 0.6f;
        sh.object = std::make_unique<btRigidBody>(info);
        auto* rb = static_cast<btRigidBody*>(sh.object.get());
        rb->setUserPointer(&sh);
        Quat q = t.Rotation();
        btTransform pose = ToBt(t.Position() + q * part.centerOffset, q);
        rb->setWorldTransform(pose);
        rb->setInterpolationWorldTransform(pose);
        rb->setLinearVelocity(ToBt(velocity));
        rb->setSleepingThresholds(0.8f, 1.0f);
        rb->setDeactivationTime(0.8f);
        AddToWorld(sh);
        state->parts.push_back(std::move(part));
    }
    // Each bone is jointed to the nearest ancestor bone at its own origin.
    for (size_t i = 0; i < state->parts.size(); ++i) {
        RagdollPart& child = state->parts[i];
        const RagdollBone* desc = nullptr;
        for (const RagdollBone& d : bones)
            if (d.name == child.bone->Name()) { desc = &d; break; }
        RagdollPart* parent = nullptr;
        for (const Transform* p = child.bone->GetTransform().Parent(); p && !parent; p = p->Parent())
            for (RagdollPart& cand : state->parts)
                if (&cand.bone->GetTransform() == p) { parent = &cand; break; }
        if (!parent || !desc) continue;
        const Transform& t = child.bone->GetTransform();
        bool hinge = desc->joint == RagdollJoint::Hinge;
        // Cone-twist twists about the frame's x: turn x onto the limb. Hinges turn about
        // the frame's z: turn z onto the bone's sideways x.
        Quat axis = hinge ? Quat::AngleAxis(90, Vec3::Up())
                          : Quat::AngleAxis(desc->alongPositiveY ? 90.0f : -90.0f, Vec3(0, 0, 1));
        btTransform joint = ToBt(t.Position(), (t.Rotation() * axis).Normalized());
        auto* ra = static_cast<btRigidBody*>(parent->shell->object.get());
        auto* rc = static_cast<btRigidBody*>(child.shell->object.get());
        btTransform frameA = ra->getWorldTransform().inverse() * joint;
        btTransform frameB = rc->getWorldTransform().inverse() * joint;
        std::unique_ptr<btTypedConstraint> c;
        if (hinge) {
            auto h = std::make_unique<btHingeConstraint>(*ra, *rc, frameA, frameB);
            h->setLimit(desc->hingeLow * kDeg2Rad, desc->hingeHigh * kDeg2Rad);
            c = std::move(h);
        } else {
            auto cone = std::make_unique<btConeTwistConstraint>(*ra, *rc, frameA, frameB);
            cone->setLimit(desc->swingLimit * kDeg2Rad, desc->swingLimit * kDeg2Rad, desc->twistLimit * kDeg2Rad);
            c = std::move(cone);
        }
        world->addConstraint(c.get(), true);
        state->joints.push_back(std::move(c));
    }
    std::stable_sort(state->parts.begin(), state->parts.end(),
                     [](const RagdollPart& x, const RagdollPart& y) { return x.depth < y.depth; });
    ragdolls.push_back(std::move(state));
    return ragdolls.back().get();
}

void WorldImpl::DestroyRagdoll(RagdollState* state) {
    auto it = std::find_if(ragdolls.begin(), ragdolls.end(), [&](const auto& r) { return r.get() == state; });
    if (it == ragdolls.end()) return;
    for (auto& j : state->joints) world->removeConstraint(j.get());
    state->joints.clear();
    for (auto& p : state->parts) RemoveFromWorld(*p.shell);
    ragdolls.erase(it);
}

// ====================================================================== PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<WorldImpl>(*this)) {
    scene_.AddSystem(SystemStage::Physics, this);
}

PhysicsWorld::~PhysicsWorld() {
    scene_.RemoveSystem(this);
    impl_.reset();
}

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    for (RigidBody* b : impl_->bodies) impl_->ApplyGravityFlag(*b);
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) {
        Log::Error("physics: layer numbers are 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
        return;
    }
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

size_t PhysicsWorld::BroadphasePairCount() const {
    return static_cast<size_t>(impl_->world->getPairCache()->getNumOverlappingPairs());
}

} // namespace Dravik
