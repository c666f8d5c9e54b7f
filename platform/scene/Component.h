// Base of every behaviour attached to a scene object. The scene calls the hooks below
// in a fixed order (see Scene.h); a component overrides only the ones it uses, and a
// hook left alone costs nothing after its first call. Components are owned by their
// scene object; everyone else holds plain pointers or Refs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/Contact.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace Dravik {

class SceneObject;
class Scene;
class Transform;

// Gives a component its type name (used by the registry, logs and messages).
#define DRAVIK_COMPONENT(Type)                                                      \
public:                                                                             \
    static constexpr const char* kTypeName = #Type;                                \
    const char* TypeName() const override { return kTypeName; }                    \
                                                                                    \
private:

class Component : public Lifetime {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    virtual const char* TypeName() const = 0;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an active object, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool Created() const { return created_; }

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Lifecycle hooks, in the order the scene calls them.
    virtual void OnConstruct() {}      // first time the object is active; once
    virtual void OnEnable() {}         // every time it becomes active and enabled
    virtual void OnCreate() {}         // once, before its first physics step or frame update
    virtual void OnPhysicsStep() { unused_ |= kHookPhysics; } // every fixed step
    virtual void OnFrame() { unused_ |= kHookFrame; }         // every frame
    virtual void OnLateFrame() { unused_ |= kHookLate; }      // after every frame update
    virtual void OnDisable() {}
    virtual void OnDestroy() {}        // once, if it was constructed

    // Physics callbacks, delivered after each step (the data is transient).
    virtual void OnContactBegin(const Contact&) {}
    virtual void OnContactStay(const Contact&) {}
    virtual void OnContactEnd(const Contact&) {}
    virtual void OnTriggerEnter(const TriggerContact&) {}
    virtual void OnTriggerExit(const TriggerContact&) {}

    // A message sent by name to this component's object; answer true if handled.
    virtual bool OnMessage(std::string_view) { return false; }

private:
    friend class Scene;
    friend class SceneObject;
    enum : uint8_t { kHookPhysics = 1, kHookFrame = 2, kHookLate = 4 };

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool constructed_ = false;
    bool enabledCalled_ = false; // OnEnable ran without a matching OnDisable
    bool created_ = false;
    bool createQueued_ = false;
    bool destroyed_ = false;
    uint8_t unused_ = 0;          // hooks found to be the empty defaults
};

} // namespace Dravik
