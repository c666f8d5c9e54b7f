#include "platform/scene/SceneObject.h"

#include "platform/core/Log.h"
#include "platform/core/Prefetch.h"
#include "platform/scene/Scene.h"

namespace Dravik {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
    // The same layer again changes nothing (a character handing its body back sets the
    // layer it has on every bone): the facilities are told of real changes only.
    if (layer_ == layer) return;
    layer_ = layer;
    scene_.OnLayerChanged(*this);
}

void SceneObject::PrefetchChildrenAndComponents() const {
    // A child is found from its transform without reading it: the transform sits at the
    // same place in every object.
    const std::ptrdiff_t transformAt = reinterpret_cast<const char*>(&transform_) - reinterpret_cast<const char*>(this);
    for (const Transform* child : transform_.Children()) {
        PrefetchWhole<SceneObject>(reinterpret_cast<const char*>(child) - transformAt);
    }
    for (const auto& c : components_) PrefetchLines(c.get(), 2);
}

bool SceneObject::ActiveInHierarchy() const { return !destroyed_ && ActiveChain(); }

bool SceneObject::ActiveChain() const {
    // Kept until the scene's structure changes: every switch, move or destruction that
    // can change the answer bumps the structure version first. Each object keeps its own
    // answer, so siblings asked one after another (a level's components waking) walk up
    // to their common parent once.
    const uint64_t version = scene_.StructureVersion();
    if (activeCheckedAt_ == version) return activeCached_;
    const Transform* parent = transform_.Parent();
    const bool active = active_ && (!parent || parent->Object().ActiveChain());
    activeCached_ = active;
    activeCheckedAt_ = version;
    return active;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    bool before = ActiveInHierarchy();
    active_ = active;
    scene_.StructureChanged();
    bool after = ActiveInHierarchy();
    if (before != after) scene_.OnActiveChanged(*this, after);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    scene_.OnComponentAdded(*raw);
}

Component* SceneObject::FindComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && typeName == c->TypeName()) return c.get();
    return nullptr;
}

bool SceneObject::SendMessage(std::string_view message) {
    bool answered = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_ || !c->IsActiveAndEnabled()) continue;
        answered = scene_.Invoke(*c, [&] { return c->OnMessage(message); }) || answered;
    }
    if (!answered)
        Log::Warning("message \"" + std::string(message) + "\" sent to \"" + name_ + "\" has no receiver");
    return answered;
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (Transform* child : transform_.Children())
        if (child->Object().Name() == name) return &child->Object();
    return nullptr;
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (Transform* child : transform_.Children()) {
        if (child->Object().Name() == name) return &child->Object();
        if (SceneObject* found = child->Object().FindDescendant(name)) return found;
    }
    return nullptr;
}

std::string SceneObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.Parent(); t; t = t->Parent()) path = t->Object().Name() + "/" + path;
    return path;
}

SceneObject* SceneObject::FindByPath(const std::vector<Transform*>& level, std::string_view path) {
    auto named = [](const auto& candidates, std::string_view name) -> SceneObject* {
        for (Transform* t : candidates)
            if (t->Object().Name() == name) return &t->Object();
        return nullptr;
    };
    SceneObject* found = nullptr;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        found = found ? named(found->GetTransform().Children(), name) : named(level, name);
        if (!found) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return found;
}

} // namespace Dravik
