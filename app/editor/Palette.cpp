/*
 * Loads a file of prototype objects and copies one of them into a level on request. Load must
 * succeed before Make is used: it keeps the first root object, whose direct children are the
 * prototypes, and refuses a file that lacks a kind listed in kPaletteKinds. Make then finds the
 * child of the wanted kind, copies it under the level, names it and sets what a goalkeeper
 * watches.
 */
#include "app/editor/Palette.h"

#include "field/TransformConstraint.h"

namespace Dravik::Editor {

bool Palette::Load(Scene& scene, std::string& error) {
    file_ = Template::LoadAsset(kPath, error);
    if (!file_) return false;
    const std::vector<SceneObject*>* roots = file_->Prototype(scene, error);
    if (!roots) return false;
    if (roots->empty()) {
        error = std::string(kPath) + ": holds no objects; expected a \"Level\" with one object of each kind";
        return false;
    }
    scene_ = &scene;
    // Set before the loop below, because Prototype searches under it.
    root_ = roots->front();
    for (ItemKind kind : kPaletteKinds)
        if (!Prototype(kind)) {
            error = std::string(kPath) + ": Level: no object of the kind \"" + KindBaseName(kind) + "\" (" +
                    KindKey(kind) + "); run tools/make_levels.py";
            return false;
        }
    return true;
}

// The first direct child of that kind, or null; deeper objects are not searched.
SceneObject* Palette::Prototype(ItemKind kind) const {
    if (!root_) return nullptr;
    for (Transform* t : root_->GetTransform().Children())
        if (KindOf(t->Object()) == kind) return &t->Object();
    return nullptr;
}

SceneObject* Palette::Make(ItemKind kind, SceneObject& level, SceneObject* ballWatch, std::string& error) {
    SceneObject* prototype = (kind == ItemKind::BallWatch) ? nullptr : Prototype(kind);
    if (kind == ItemKind::BallWatch && root_)
        for (Transform* t : root_->GetTransform().Children())
            if (KindOf(t->Object()) == ItemKind::BallWatch) prototype = &t->Object();
    if (!prototype) {
        error = std::string(kPath) + ": no prototype for \"" + KindBaseName(kind) + "\"";
        return nullptr;
    }
    // Named before the copy joins the level, so its own prototype name is not counted.
    const std::string name = kind == ItemKind::BallWatch ? std::string("Ball Watch") : FreeName(level, KindBaseName(kind));
    // The copy goes into the level's own scene, parented to the level.
    LoadResult copy = SceneFile::Copy({prototype}, level.GetScene(), &level.GetTransform());
    if (!copy || copy.roots.empty()) {
        // A copy can come back without an error and still hold no objects, so that case gets its
        // own message.
        error = copy.error.empty() ? std::string(kPath) + ": the copy made nothing" : copy.error;
        return nullptr;
    }
    SceneObject* made = copy.roots.front();
    made->SetName(name);
    // A goalkeeper follows what it watches; the prototype's Ball Watch stays behind.
    if (auto* keeper = made->GetComponent<Source::TransformConstraint>()) keeper->target = ballWatch;
    return made;
}

} // namespace Dravik::Editor
