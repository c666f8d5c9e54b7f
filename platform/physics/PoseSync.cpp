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
// hand, and each visit below starts by waiting for its body's memory, its shell, Bullet
// body and transform. The passes ask for the parts of the one a few places on while they
// work. A level's few bodies stay in the cache from step to step: they ask for nothing.
constexpr size_t kBodyAhead = 8, kPartsAhead = 4, kCrowdBodies = 64;

} // namespace

[[gnu::always_inline]] inline void WorldImpl::PrefetchBody(const std::vector<BodyPlacement>& list, size_t i) {
    if (i + kPartsAhead < list.size()) {
        const BodyPlacement& p = list[i + kPartsAhead];
        PrefetchLines(&p.body->isKinematic_, 1);
        PrefetchLines(p.transform, 2);
    }
}

[[gnu::always_inline]] inline void WorldImpl::PrefetchBody(const std::vector<BodyPlacement*>& list, size_t i) {
    if (i + kBodyAhead < list.size()) PrefetchLines(list[i + kBodyAhead], 1);
    if (i + kPartsAhead < list.size()) {
        const BodyPlacement& p = *list[i + kPartsAhead];
        PrefetchLines(p.transform, 2);
        PrefetchLines(&p.body->isKinematic_, 1);
        PrefetchLines(p.shell, 3);
        if (i + 1 < list.size()) PrefetchLines(list[i + 1]->bullet, 2);
    }
}

void WorldImpl::SyncBefore(float) {
    if (placementsStale) ListPlacements();
    PlaceBodies();
    PlaceSolos();
}

void WorldImpl::ListPlacements() {
    placementsStale = false;
    placements.clear();
    for (RigidBody* b : bodies) {
        BodyPlacement& p = placements.emplace_back();
        p.body = b;
        p.transform = &b->GetTransform();
        p.shell = b->shell_;
        p.watch = p.shell->watch;
        p.bullet = static_cast<btRigidBody*>(p.shell->object.get());
    }
    solos.clear();
    for (Collider* c : colliders) {
        Shell* s = c->shell_;
        if (!s || s->kind == ShellKind::Body) continue;
        SoloPlacement& solo = solos.emplace_back();
        solo.shell = s;
        solo.transform = &c->GetTransform();
        solo.watch = s->watch;
        solo.onBody = s->body != nullptr;
        solo.rides = s->body ? BulletBody(*s->body) : nullptr;
    }
}

void WorldImpl::PlaceBodies() {
    writers.clear();
    const bool crowd = placements.size() > kCrowdBodies;
    for (size_t i = 0; i < placements.size(); ++i) {
        if (crowd) PrefetchBody(placements, i);
        BodyPlacement& p = placements[i];
        RigidBody* b = p.body;
        const Transform& t = *p.transform;
        bool teleported = false;
        if (!p.watch.Unchanged(t)) {
            Vec3 pos = t.Position();
            Quat q = t.Rotation();
            teleported = !Same(pos, b->lastPosition_) || !Same(q, b->lastRotation_);
            b->lastPosition_ = pos;
            b->lastRotation_ = q;
            p.watch.Take(t);
            p.shell->watch = p.watch;
            p.shell->hasWritten = false; // someone else moved it since physics wrote it
        }
        bool moves = b->hasMovePosition_ || b->hasMoveRotation_;
        b->writeBack_ = moves;
        if (!b->isKinematic_ || moves) writers.push_back(&p);
        if (!teleported && !moves) continue;
        btRigidBody* rb = p.bullet;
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

void WorldImpl::PlaceSolos() {
    for (SoloPlacement& solo : solos) {
        if (solo.onBody) {
            if (!solo.rides) continue;
            const btTransform& frame = solo.rides->getWorldTransform();
            if (solo.hasRidden && SameBits(frame, solo.riddenFrom)) continue;
            solo.riddenFrom = frame;
            solo.hasRidden = true;
            Shell* s = solo.shell;
            s->object->setWorldTransform(frame * s->offset);
            continue;
        }
        const Transform& t = *solo.transform;
        if (solo.watch.Unchanged(t)) continue;
        solo.watch.Take(t);
        Shell* s = solo.shell;
        s->watch = solo.watch;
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
        BodyPlacement& p = *writers[i];
        RigidBody* b = p.body;
        b->writeBack_ = false;
        Shell& s = *p.shell;
        const btTransform& pose = p.bullet->getWorldTransform();
        Transform& t = *p.transform;
        // While the transform holds the last write, a part of the pose that kept its bits
        // would be set to the very bits it holds (same inputs, same parents): only what
        // moved is set again. A resting body sets nothing.
        const bool holds = s.hasWritten && p.watch.Unchanged(t);
        const bool samePosition = holds && SameBits(pose.getOrigin(), s.written.getOrigin());
        const bool sameRotation = holds && SameBits(pose.getBasis(), s.written.getBasis());
        if (samePosition && sameRotation) continue;
        if (!samePosition) t.SetPosition(FromBt(pose.getOrigin()));
        if (!sameRotation) t.SetRotation(FromBt(pose.getRotation()));
        b->lastPosition_ = t.Position();
        b->lastRotation_ = t.Rotation();
        p.watch.Take(t);
        s.watch = p.watch;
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
