/*
 * Computes world placements when they are read and keeps the links between parents and children. A
 * change marks stale downwards through the subtree; a read then pulls fresh values upwards, each
 * transform asking its parent first. A transform without a parent stands in the scene's root list
 * instead of a parent's children, so re-parenting and sibling moves work on whichever of the two
 * lists holds it.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

void Transform::SettleHeld() const { owner_.GetScene().SettlePlacements(); }

void Transform::Refresh() const {
    Settle(); // a held transform is stale: its writer writes before it is read
    if (!parent_) {
        world_ = {localPosition_, localRotation_, localScale_};
    } else {
        const WorldPlacement& up = parent_->World();
        // Scaled, then turned, then moved: under an unrotated parent at x = 10 with scale 2, a
        // local x of 1 lands at 12.
        world_.position = up.position + up.rotation * Vec3::Scale(up.scale, localPosition_);
        world_.rotation = up.rotation * localRotation_;
        world_.scale = Vec3::Scale(up.scale, localScale_);
    }
    ++version_;
    stale_ = false;
    // One fresh child makes the flag untrue; left set, the parent's next change would skip this
    // child and leave it with an old placement.
    if (parent_ && parent_->childrenStale_) parent_->childrenStale_ = false;
}

void Transform::MarkSubtreeStale() {
    stale_ = true;
    if (childrenStale_) return;
    for (Transform* child : children_) child->MarkStale();
    childrenStale_ = true;
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    assert(parent != this && "a transform cannot be its own parent");
    if (parent && parent->IsChildOf(*this)) {
        assert(false && "re-parenting under a descendant would make a cycle");
        return;
    }
    // Read before the links change, since these values derive from the old parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    Scene& scene = owner_.GetScene();
    bool wasActive = owner_.ActiveInHierarchy();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        scene.RemoveRoot(*this);
    }
    parent_ = parent;
    MarkStale(); // its placement now hangs on another parent
    scene.HierarchyChanged();
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        scene.AddRoot(*this);
    }
    if (keepWorldPlacement) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vec3 ps = parent_ ? parent_->LossyScale() : Vec3::One();
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        // A world scale of 6 under a parent scale of 2 becomes 3 locally; a parent scale of zero
        // on an axis leaves the world value undivided.
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        MarkStale();
    }
    if (wasActive != owner_.ActiveInHierarchy()) scene.OnActiveChanged(owner_, owner_.ActiveInHierarchy());
}

int Transform::SiblingIndex() const {
    auto indexIn = [this](const auto& list) {
        auto it = std::find(list.begin(), list.end(), this);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    return parent_ ? indexIn(parent_->children_) : indexIn(owner_.GetScene().RootTransforms());
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetSiblingIndex(int index) {
    auto moveIn = [this, index](auto& list) {
        std::erase(list, this);
        // Clamped after the removal: in a list of three, index 5 becomes 2, the last place, and a
        // negative index becomes 0.
        size_t at = std::min(static_cast<size_t>(std::max(index, 0)), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
    };
    if (parent_) moveIn(parent_->children_);
    else moveIn(owner_.GetScene().MutableRoots());
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

} // namespace Dravik
