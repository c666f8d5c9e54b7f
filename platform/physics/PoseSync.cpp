// Poses around a step: transforms into Bullet before it (bodies moved or teleported,
// static colliders and triggers placed), Bullet's poses back into transforms after.
#include "platform/core/Prefetch.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

namespace {

// A crowd of bodies (a pitch full of opponents) is more than the processor keeps at
// hand, and each visit below starts by waiting for its body's memory, then for its shell,
// Bullet body and transform, each found through the one before. The passes ask for the
// body a few places on, and for the parts of the one nearer, while they work. A level's
// few bodies stay in the cache from step to step: they ask for nothing.
constexpr size_t kBodyAhead = 8, kPartsAhead = 4, kCrowdBodies = 64;

} // namespace

[[gnu::always_inline]] inline void WorldImpl::PrefetchBody(const std::vector<RigidBody*>& list, size_t i) {
    if (i + kBodyAhead < list.size()) PrefetchLines(list[i + kBodyAhead], 3);
    if (i + kPartsAhead < list.size()) {
        const RigidBody* b = list[i + kPartsAhead];
        PrefetchLines(&b->GetTransform(), 2);
        if (const Shell* s = b->shell_) {
            PrefetchLines(s, 3);
            if (i + 1 < list.size() && list[i + 1]->shell_) PrefetchLines(list[i + 1]->shell_->object.get(), 2);
        }
    }
}

void WorldImpl::SyncBefore(float) {
    PlaceBodies();
    if (solosStale) ListSolos();
    PlaceSolos();
}

void WorldImpl::PlaceBodies() {
    writers.clear();
    const bool crowd = bodies.size() > kCrowdBodies;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (crowd) PrefetchBody(bodies, i);
        RigidBody* b = bodies[i];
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
}

void WorldImpl::ListSolos() {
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

void WorldImpl::PlaceSolos() {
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
    const bool crowd = writers.size() > kCrowdBodies;
    for (size_t i = 0; i < writers.size(); ++i) {
        if (crowd) PrefetchBody(writers, i);
        RigidBody* b = writers[i];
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

} // namespace Dravik::physics_detail
