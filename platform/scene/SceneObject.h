// A scene object: a name, a tag, a physics layer, an active flag, a transform and the
// components it owns. Created and destroyed through its Scene, never with new/delete.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace Dravik {

class Scene;

class SceneObject : public Lifetime {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    Scene& GetScene() const { return scene_; }
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool Destroyed() const { return destroyed_; }
    bool PendingDestroy() const { return pendingDestroy_; }

    // Adds a component; on an active object it is constructed and enabled at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        ref.unused_ |= Component::DefaultContactHooks<T>();
        Attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    // Calls fn(T&) for each component of type T here, as GetComponents would list them.
    template <class T, class Fn>
    void ForEachComponent(Fn&& fn) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) fn(*t);
    }
    // Searches this object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->Parent())
            if (T* c = t->Object().GetComponent<T>()) return c;
        return nullptr;
    }
    // This object and its descendants, depth first.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        GetComponents(out);
        for (Transform* child : transform_.Children()) child->Object().GetComponentsInChildren(out, includeInactive);
    }
    Component* FindComponent(std::string_view typeName) const;
    const PoolList<std::unique_ptr<Component>>& Components() const { return components_; }
    // Room for `count` components, for a loader that knows how many will come.
    void ReserveComponents(size_t count) { components_.reserve(count); }

    // Sends `message` to every enabled component of this object; logs a warning when
    // none of them answers.
    bool SendMessage(std::string_view message);

    // Child by name (direct children only), or null.
    SceneObject* FindChild(std::string_view name) const;
    // The first descendant named `name`, depth first with children in order (this object
    // itself is not a candidate), or null.
    SceneObject* FindDescendant(std::string_view name) const;
    // The names from the hierarchy root down to this object, joined with "/": what
    // FindByPath takes back.
    std::string Path() const;
    // The first object along `path` ("Top/Child/Grandchild"): its first name among
    // `level`, each next name among the children of the one before. Null for an empty
    // path or a name that is not there.
    static SceneObject* FindByPath(const std::vector<Transform*>& level, std::string_view path);

    // Where the object came from, for writing a scene back to its file: the template
    // file its "template" key named (its first children are that file's objects), made
    // by such a template (written as the key, not as objects), or made while running
    // (a pooled copy) and never written at all. Copies keep the marks.
    const std::string& TemplatePath() const { return templatePath_; }
    void SetTemplatePath(std::string path) { templatePath_ = std::move(path); }
    bool MadeByTemplate() const { return madeByTemplate_; }
    void SetMadeByTemplate(bool value) { madeByTemplate_ = value; }
    bool Transient() const { return transient_; }
    void SetTransient(bool value) { transient_ = value; }
    // The never-run object this one was copied from (a template's or a palette's
    // prototype), or null: the object as its file gave it, before any component of the
    // copy changed it at creation (hid a marker, set up a wall's members).
    const SceneObject* Origin() const { return origin_.Get(); }
    void SetOrigin(const SceneObject* origin) { origin_ = const_cast<SceneObject*>(origin); }

    // Asks for the memory of the objects under this one and of its components, ahead of
    // a walk over them that would otherwise wait for each in turn: a level a restart
    // destroys or copies has long left the caches.
    void PrefetchChildrenAndComponents() const;

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);

    Scene& scene_;
    Transform transform_;
    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool active_ = true;
    bool destroyed_ = false;
    // This object and its ancestors all switched on (whether destroyed or not): kept as
    // activeCached_, found at structure version activeCheckedAt_.
    bool ActiveChain() const;
    mutable bool activeCached_ = false;
    mutable uint64_t activeCheckedAt_ = ~uint64_t{0}; // the structure version it was found at
    bool pendingDestroy_ = false;
    bool madeByTemplate_ = false;
    bool transient_ = false;
    std::string templatePath_;
    Ref<SceneObject> origin_;
    PoolList<std::unique_ptr<Component>> components_;
};

inline Transform& Component::GetTransform() const { return object_->GetTransform(); }
inline Scene& Component::GetScene() const { return object_->GetScene(); }

} // namespace Dravik
