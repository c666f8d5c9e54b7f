// Placement of a scene object: local position, rotation and scale under an optional
// parent, with world values derived on read. Re-parenting keeps the world placement
// unless asked not to. A transform is part of its scene object and dies with it.
//
// The world placement is kept once computed and recomputed only after this transform or
// one of its parents changed: every setter marks the transform and its subtree stale
// (stopping at a subtree already stale, since a stale transform's children are stale
// too). The cached values are computed exactly as a fresh walk up the parents would,
// so reads give the same bits either way.
//
// WorldVersion() numbers the kept placement: it is counted up each time a stale
// transform is recomputed. Every change that may move a transform leaves it stale (a
// walk that stops at a stale subtree only stops where the transforms below are stale
// already), so two reads giving the same version saw the same world placement.
//
// A transform can be held for a writer that puts off its write until someone looks (an
// animation player whose bones nobody draws poses them only when they are read). A held
// transform is stale, and so is everything under it; the first read or write of its
// local placement, or of the world placement of it or anything under it, has the scene's
// waiting writers write first. So every read sees what an immediate write would have
// given, and a write lands on top of the writer's, as it would have.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/ScenePool.h"

namespace Dravik {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return owner_; }

    Vec3 LocalPosition() const {
        Settle();
        return localPosition_;
    }
    Quat LocalRotation() const {
        Settle();
        return localRotation_;
    }
    Vec3 LocalScale() const {
        Settle();
        return localScale_;
    }
    void SetLocalPosition(Vec3 p) {
        Settle();
        localPosition_ = p;
        MarkStale();
    }
    void SetLocalRotation(Quat q) {
        Settle();
        localRotation_ = q.Normalized();
        MarkStale();
    }
    // For a rotation already of unit length (a sampled pose): stored as it is, without
    // the normalising that SetLocalRotation does.
    void SetLocalRotationUnit(Quat q) {
        Settle();
        localRotation_ = q;
        MarkStale();
    }
    void SetLocalScale(Vec3 s) {
        Settle();
        localScale_ = s;
        MarkStale();
    }
    // The local position, rotation and scale of `other`, bit for bit (a copy of an object).
    void CopyLocalPlacement(const Transform& other) {
        Settle();
        other.Settle();
        localPosition_ = other.localPosition_;
        localRotation_ = other.localRotation_;
        localScale_ = other.localScale_;
        MarkStale();
    }
    Vec3 LocalEulerAngles() const { return LocalRotation().EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) {
        Settle();
        localRotation_ = Quat::Euler(deg);
        MarkStale();
    }

    Vec3 Position() const { return World().position; }    // world
    Quat Rotation() const { return World().rotation; }    // world
    Vec3 LossyScale() const { return World().scale; }     // world scale, exact for uniform or axis-aligned scales
    // Changes whenever the world placement may have changed since it was last read: this
    // transform's or an ancestor's local placement was set, or it or an ancestor moved to
    // another parent. A sibling's or a child's change leaves it alone. Only comparable
    // between reads of the same transform.
    uint64_t WorldVersion() const {
        World();
        return version_;
    }
    void SetPosition(Vec3 world) {
        Settle();
        localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
        MarkStale();
    }
    void SetRotation(Quat world) {
        Settle();
        localRotation_ = (parent_ ? parent_->Rotation().Inverse() * world : world).Normalized();
        MarkStale();
    }
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }

    Vec3 TransformPoint(Vec3 local) const { return Position() + Rotation() * Vec3::Scale(LossyScale(), local); }
    Vec3 InverseTransformPoint(Vec3 world) const {
        const WorldPlacement& w = World();
        Vec3 s = w.scale;
        Vec3 v = w.rotation.Inverse() * (world - w.position);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        return {safeDiv(v.x, s.x), safeDiv(v.y, s.y), safeDiv(v.z, s.z)};
    }
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    Transform* Parent() const { return parent_; }
    // Moves this transform under `parent` (null: to the scene's roots), appended last.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* Child(int index) const { return children_.at(static_cast<size_t>(index)); }
    const PoolList<Transform*>& Children() const { return children_; }
    // Room for `count` children, for a loader that knows how many will come.
    void ReserveChildren(size_t count) { children_.reserve(count); }
    int SiblingIndex() const;
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    Transform& Root();
    bool IsChildOf(const Transform& ancestor) const; // true for itself too

    // For a writer that puts off its writes (see the top of this file): Hold() marks this
    // transform as waiting for the writer and leaves it, and all under it, stale; the
    // writer has told the scene (Scene::DeferPlacements) and calls Release() just before
    // it writes. Held() is for tests and checks.
    void Hold() {
        held_ = true;
        MarkStale();
    }
    void Release() { held_ = false; }
    bool Held() const { return held_; }

private:
    friend class Scene;
    struct WorldPlacement {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::One();
    };
    const WorldPlacement& World() const {
        if (stale_) Refresh();
        return world_;
    }
    void Refresh() const;
    void Settle() const {
        if (held_) [[unlikely]]
            SettleHeld();
    }
    void SettleHeld() const; // the scene's waiting writers write now
    // A stale transform's subtree is stale already: only a fresh one has a walk to do.
    void MarkStale() {
        if (!stale_) MarkSubtreeStale();
    }
    void MarkSubtreeStale();

    // What setters write and reads compute sits together at the front (a pose written
    // to a bone, a placement read after a move, touch one or two lines); the links
    // walked less often come last.
    mutable bool stale_ = true;
    bool held_ = false; // a writer put off its write here: reads and writes settle first
    // Every child is stale (so is everything under them): set by a walk that marked them,
    // cleared when a child is computed again. A transform moved every step whose children
    // nobody reads (a character's rig off screen to no one, in a headless run) walks none.
    // A child comes under a parent stale (new, or marked as it moves there), and only its
    // Refresh makes it fresh again.
    mutable bool childrenStale_ = true;
    // Beside the stale flag: a watcher asking "changed since?" (physics, each step, for
    // every body and collider) reads one line, not two.
    mutable uint64_t version_ = 0; // counted up by every Refresh
    Transform* parent_ = nullptr;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    mutable WorldPlacement world_;
    SceneObject& owner_;
    PoolList<Transform*> children_;
};

} // namespace Dravik
