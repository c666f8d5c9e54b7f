// Which pairs of shells Bullet looks at: the layer matrix, a ragdoll never against
// itself or its owner, and a touch that pushes nothing only while someone hears it.
#include "platform/physics/detail/PairFilter.h"

#include <bit>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

namespace {

SceneObject* ObjectOf(const Shell& s) {
    if (s.collider) return &s.collider->Object();
    if (s.body) return &s.body->Object();
    return nullptr;
}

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* s0 = static_cast<const Shell*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* s1 = static_cast<const Shell*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!s0 || !s1) return false;
    return pairs_ == Pairs::Needed ? world_.ShellsMayTouch(*s0, *s1) : WorldImpl::ShellsMayMeet(*s0, *s1);
}

bool WorldImpl::ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ca = static_cast<const Collider*>(a->getUserPointer());
    auto* cb = static_cast<const Collider*>(b->getUserPointer());
    if (!ca || !cb || !ca->world_) return true;
    return ca->world_->LayersCollide(ca->layer_, cb->layer_);
}

uint32_t WorldImpl::CollideMaskOf(uint32_t layers) const {
    // Only the layers it is on: a body is on one or two of the 32, and a level's
    // thousand of them are built in one step.
    uint32_t mask = 0;
    for (uint32_t rest = layers; rest; rest &= rest - 1) mask |= matrix[static_cast<size_t>(std::countr_zero(rest))];
    return mask;
}

bool WorldImpl::ShellsMayMeet(const Shell& a, const Shell& b) {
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
    return !(a.body && a.body == b.body);
}

bool WorldImpl::ShellsMayTouch(const Shell& a, const Shell& b) const {
    if (!ShellsMayMeet(a, b) || (a.layers & b.collides) == 0) return false;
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

void WorldImpl::RecheckListening() {
    // Who listens changes only with the components there are (which hooks a class
    // leaves alone is known as it is added); shells built since carry their own
    // already. Objects switching on and off (a crowd of opponents leaving the play one
    // by one) change nothing here.
    const uint64_t version = scene.ComponentsVersion();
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

} // namespace Dravik::physics_detail
