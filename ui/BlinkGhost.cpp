#include "ui/BlinkGhost.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Dravik::Source {

namespace {

bool DrawsSomething(const SceneObject& o) {
    if (!o.ActiveSelf()) return false;
    for (const auto& c : o.Components())
        if (auto* r = dynamic_cast<const MeshRenderer*>(c.get()); r && r->Enabled()) return true;
    for (Transform* child : o.GetTransform().Children())
        if (DrawsSomething(child->Object())) return true;
    return false;
}

// Copies the drawn part of `from`'s tree under `parent`, node by node with the same local
// placement, so every copied mesh gets the world matrix of the one it stands for.
SceneObject& Mirror(const SceneObject& from, std::string name, Transform* parent, Scene& scene) {
    SceneObject& copy = scene.CreateObject(std::move(name), parent);
    const Transform& source = from.GetTransform();
    Transform& t = copy.GetTransform();
    t.SetLocalPosition(source.LocalPosition());
    t.SetLocalRotation(source.LocalRotation());
    t.SetLocalScale(source.LocalScale());
    for (const auto& c : from.Components()) {
        auto* r = dynamic_cast<const MeshRenderer*>(c.get());
        if (!r || !r->Enabled()) continue;
        auto& ghost = copy.AddComponent<MeshRenderer>();
        ghost.mesh = r->mesh;
        ghost.color = Color::Lerp(r->color, Color::White(), BlinkGhost::kWash);
        ghost.color.a = BlinkGhost::kAlpha * r->color.a;
        ghost.lit = false;
        ghost.transparent = true;
        ghost.blobShadow = r->blobShadow; // the shadow stays on the ground
        ghost.sortingOrder = r->sortingOrder;
    }
    // (Copied first: building the copy adds children to the scene, not to `from`.)
    std::vector<Transform*> children(source.Children().begin(), source.Children().end());
    for (Transform* child : children)
        if (DrawsSomething(child->Object())) Mirror(child->Object(), child->Object().Name(), &t, scene);
    return copy;
}

} // namespace

void BlinkGhost::ShowFor(SceneObject& target) {
    Hide();
    if (!target.ActiveInHierarchy() || !DrawsSomething(target)) return;
    root_ = &Mirror(target, target.Name() + " (place)", target.GetTransform().Parent(), target.GetScene());
}

void BlinkGhost::Hide() {
    if (SceneObject* root = root_.Get()) {
        root->SetActive(false);
        root->GetScene().Destroy(*root);
    }
    root_ = nullptr;
}

} // namespace Dravik::Source
