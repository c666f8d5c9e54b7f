/*
 * Sorts the level root's direct children into kinds by the components and layer they carry, and
 * answers the editor's questions about them. KindOf is the base: ItemOf and Items use it to tell
 * items from the pitch, and KindKey and KindBaseName turn its result into text. Nothing is cached,
 * so each call sees the scene as it is now.
 */
#include "app/editor/LevelItems.h"

#include <set>

#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Picking.h"

namespace Dravik::Editor {

// The first test that matches decides, so the order counts for an object carrying several of these
// components. What matches none is Pitch, and so cannot be picked.
ItemKind KindOf(const SceneObject& item) {
    if (auto* p = item.GetComponent<Source::MonoPlayerController>())
        return p->isFirstOnStart ? ItemKind::FirstPlayer : ItemKind::TeamMate;
    if (item.FindComponent("MonoEnemyController")) return ItemKind::Opponent;
    if (item.FindComponent("MonoWall")) return ItemKind::Wall;
    if (item.FindComponent("MonoItemBallCharge")) return ItemKind::Charge;
    if (item.FindComponent("BezierPath")) return ItemKind::Patrol;
    if (item.FindComponent("TransformConstraint")) return ItemKind::Keeper;
    if (item.FindComponent("MonoGatesController")) return ItemKind::Gates;
    if (item.FindComponent("MonoAttachToBall")) return ItemKind::BallWatch;
    // A fence is a box that fails a flying ball, standing on the pitch by itself (the end
    // fence belongs to the borders).
    const int killOnFly = item.GetScene().Layers().NameToLayer("Border Kill On Fly");
    // A negative layer index is ruled out before the comparison, so it cannot match an object by
    // accident.
    if (killOnFly >= 0 && item.Layer() == killOnFly && item.FindComponent("BoxCollider")) return ItemKind::Fence;
    return ItemKind::Pitch;
}

bool IsItem(ItemKind kind) { return kind != ItemKind::Pitch; }

std::string KindKey(ItemKind kind) {
    switch (kind) {
    case ItemKind::TeamMate: return "editor_kind_teammate";
    case ItemKind::FirstPlayer: return "editor_kind_first_player";
    case ItemKind::Opponent: return "editor_kind_opponent";
    case ItemKind::Wall: return "editor_kind_wall";
    case ItemKind::Charge: return "editor_kind_charge";
    case ItemKind::Patrol: return "editor_kind_patrol";
    case ItemKind::Keeper: return "editor_kind_keeper";
    case ItemKind::Fence: return "editor_kind_fence";
    case ItemKind::Gates: return "editor_kind_gates";
    case ItemKind::BallWatch: return "editor_kind_ball_watch";
    case ItemKind::Pitch: break;
    }
    return "editor_kind_pitch";
}

std::string KindBaseName(ItemKind kind) {
    switch (kind) {
    case ItemKind::TeamMate:
    // Both player kinds share one base name and so one run of numbers: with "Player 1" taken by
    // the first player, a new team-mate becomes "Player 2".
    case ItemKind::FirstPlayer: return "Player";
    case ItemKind::Opponent: return "Enemy";
    case ItemKind::Wall: return "Wall";
    case ItemKind::Charge: return "Charge";
    case ItemKind::Patrol: return "Patrol";
    case ItemKind::Keeper: return "Keeper";
    case ItemKind::Fence: return "Fence";
    case ItemKind::Gates: return "Gates";
    case ItemKind::BallWatch: return "Ball Watch";
    case ItemKind::Pitch: break;
    }
    return "Object";
}

SceneObject* LevelRoot(const Scene& scene) {
    auto* levels = Source::LayerDefault::Default;
    // The level manager is global and may hold a level in another scene; the address comparison
    // makes that null here.
    if (!levels || !levels->levelHolder || &levels->levelHolder->GetScene() != &scene) return nullptr;
    Transform& holder = levels->levelHolder->GetTransform();
    return holder.ChildCount() > 0 ? &holder.Child(0)->Object() : nullptr;
}

SceneObject* ItemOf(SceneObject& part, SceneObject& levelRoot) {
    // Climbs from the part until the parent is the level root, so a mesh deep inside a wall gives
    // the whole wall. The root itself, or an object outside it, runs out of parents and gives
    // null.
    for (Transform* t = &part.GetTransform(); t; t = t->Parent())
        if (t->Parent() == &levelRoot.GetTransform()) return IsItem(KindOf(t->Object())) ? &t->Object() : nullptr;
    return nullptr;
}

std::vector<SceneObject*> Items(SceneObject& levelRoot) {
    std::vector<SceneObject*> out;
    for (Transform* t : levelRoot.GetTransform().Children())
        if (IsItem(KindOf(t->Object()))) out.push_back(&t->Object());
    return out;
}

bool ItemBounds(SceneObject& item, Bounds& out) {
    std::vector<MeshRenderer*> renderers;
    item.GetComponentsInChildren(renderers, false);
    bool any = false;
    for (MeshRenderer* r : renderers) {
        // The see-through discs and pass markers are far wider than what they belong to.
        if (!r->Enabled() || r->transparent) continue;
        const Bounds b = WorldBounds(*r);
        // The first box replaces whatever the caller had in out, and later ones widen it. With
        // nothing drawn, out is left untouched.
        if (!any) out = b;
        else out.Encapsulate(b);
        any = true;
    }
    return any;
}

std::string FreeName(SceneObject& levelRoot, const std::string& baseName) {
    std::set<std::string> used;
    for (Transform* t : levelRoot.GetTransform().Children()) used.insert(t->Object().Name());
    // Gaps are filled: with "Enemy 1" and "Enemy 3" taken, the result is "Enemy 2". The loop ends
    // because the set of used names is finite.
    for (int n = 1;; ++n) {
        std::string name = baseName + " " + std::to_string(n);
        if (!used.count(name)) return name;
    }
}

} // namespace Dravik::Editor
