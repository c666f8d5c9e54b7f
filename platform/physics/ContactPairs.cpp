// Reading a step's touches from Bullet's manifolds: one record per touching pair of
// colliders, in a stable order, and the begin, stay and end events against the last step.
#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

namespace {

// A manifold point closer than this counts as touching (world units). Resting contacts
// hover around zero; a little slack keeps them from flickering between begin and end.
constexpr float kTouchDistance = 0.01f;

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

ShellCollider WorldImpl::ColliderOf(const Shell& s, int childIndex) {
    if (!s.compound) return s.near[0];
    if (childIndex < 0 || static_cast<uint32_t>(childIndex) >= s.childCount) return {};
    const auto i = static_cast<size_t>(childIndex);
    return i < Shell::kNearChildren ? s.near[i] : s.children[i];
}

void WorldImpl::CollectPairs() {
    ReadManifolds();
    // Sorted by key. Keys of different pairs differ, and then there is one sorted order
    // only, however it is found: mostly in place, with few moves. When two are equal (a
    // pair met in more than one manifold) their points are merged in the order std::sort
    // leaves them, so that case goes back to the manifold order and sorts as it always did.
    if (!SortDistinctKeys(current)) MergeRepeatedPairs();
    FindEvents();
}

void WorldImpl::ReadManifolds() {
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
}

void WorldImpl::MergeRepeatedPairs() {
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

void WorldImpl::FindEvents() {
    // Against the last step, both lists sorted by key.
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

} // namespace Dravik::physics_detail
