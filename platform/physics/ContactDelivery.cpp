// Telling a step's contact and trigger events to the components that handle them, in
// a stable order; callbacks may take colliders and objects away as it goes.
#include <bit>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"
#include "platform/physics/detail/WorldImpl.h"

namespace Dravik::physics_detail {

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

bool WorldImpl::GatherRecipients(Collider& self, const RigidBody* selfBody, Component::Hook hook) {
    deliverTo.clear();
    const size_t h = Listeners(self, selfBody, hook);
    // A hook found unused stays unused, so such a component leaves the range for good.
    Component** listeners = listenerArena.data() + self.listenersFrom_[h];
    const uint32_t count = self.listenersCount_[h];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Component* comp = listeners[i];
        if (comp->HookUnused(hook)) continue;
        listeners[kept++] = comp;
        if (comp->IsActiveAndEnabled()) deliverTo.emplace_back(comp);
    }
    self.listenersCount_[h] = kept;
    return kept != 0;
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
    const bool nobody = !GatherRecipients(*self, selfBody, hook);
    if (deliverTo.empty()) return nobody;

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

} // namespace Dravik::physics_detail
