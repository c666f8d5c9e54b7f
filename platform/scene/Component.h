// Base of every behaviour attached to a scene object. The scene calls the hooks below
// in a fixed order (see Scene.h); a component overrides only the ones it uses, and a
// hook left alone costs nothing after its first call. Components are owned by their
// scene object; everyone else holds plain pointers or Refs.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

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
    // Inline (defined with SceneObject, which this header brings in at its end): asked
    // many times a frame, from every component.
    inline Transform& GetTransform() const;
    inline Scene& GetScene() const;
    virtual const char* TypeName() const = 0;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an active object, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool Created() const { return created_; }
    // When it was added to its scene, counted per scene: the order hooks and the
    // scene's indexes keep.
    uint64_t CreationOrder() const { return order_; }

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

    // Physics callbacks, delivered after each step (the data is transient). Like the
    // step and frame hooks, one left alone marks itself unused on its first call, and
    // the physics layer stops calling it.
    virtual void OnContactBegin(const Contact&) { unused_ |= kHookContactBegin; }
    virtual void OnContactStay(const Contact&) { unused_ |= kHookContactStay; }
    virtual void OnContactEnd(const Contact&) { unused_ |= kHookContactEnd; }
    virtual void OnTriggerEnter(const TriggerContact&) { unused_ |= kHookTriggerEnter; }
    virtual void OnTriggerExit(const TriggerContact&) { unused_ |= kHookTriggerExit; }

    // Writes what it put off writing, for a component that told the scene it had
    // (Scene::DeferPlacements). Called once per deferral, by the scene.
    virtual void WriteDeferredPlacements() {}

    // A message sent by name to this component's object; answer true if handled.
    virtual bool OnMessage(std::string_view) { return false; }

    // ---- inside the level editor ----
    // The designer drawing: markers drawn through DebugDraw for the level designer, once
    // per frame while the game runs inside the editor (editing or playing), never in
    // an ordinary run. Play must not depend on anything done here.
    virtual void OnDesignerDraw() {}
    // True for the few components whose frame and late-frame hooks also run while a
    // level is edited (Scene::RunEditFrame); everything else waits for play.
    virtual bool RunsWhileEditing() const { return false; }

    // Hooks that can be found to be the empty defaults.
    enum Hook : uint8_t {
        kHookPhysics = 1,
        kHookFrame = 2,
        kHookLate = 4,
        kHookContactBegin = 8,
        kHookContactStay = 16,
        kHookContactEnd = 32,
        kHookTriggerEnter = 64,
        kHookTriggerExit = 128,
    };
    // True once `hook` ran its empty default: calling it again would do nothing.
    bool HookUnused(Hook hook) const { return (unused_ & hook) != 0; }
    // True while the component keeps `hook` out of the scene's walk (SetHookResting).
    bool HookResting(Hook hook) const { return (resting_ & hook) != 0; }

    // The contact and trigger hooks that `T` leaves as the empty defaults, known from its
    // declarations alone: `&T::OnContactBegin` names the class that last declared it, so
    // it is Component's own exactly when neither T nor a class between overrides it (one
    // overridden out of reach, in a private section, counts as handled).
    // Set on every component as it is added, so the physics layer knows up front which
    // touches nobody listens to (and need not be found at all).
    template <class T>
    static constexpr uint8_t DefaultContactHooks() {
        using OnContact = void (Component::*)(const Contact&);
        using OnTrigger = void (Component::*)(const TriggerContact&);
        uint8_t hooks = 0;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnContactBegin), OnContact>; })
            hooks |= kHookContactBegin;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnContactStay), OnContact>; })
            hooks |= kHookContactStay;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnContactEnd), OnContact>; })
            hooks |= kHookContactEnd;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnTriggerEnter), OnTrigger>; })
            hooks |= kHookTriggerEnter;
        if constexpr (requires { requires std::is_same_v<decltype(&T::OnTriggerExit), OnTrigger>; })
            hooks |= kHookTriggerExit;
        return hooks;
    }

protected:
    // For a physics-step, frame or late-frame hook that has nothing to do until the
    // component is given work (an effect with no particles, waiting to be played): while
    // resting, the scene's walk passes it by, as if the hook were called and returned at
    // once. The component wakes it (false) wherever it is given work, before the hook
    // would do anything, and may rest it again when the work is done. A hook that would
    // change anything when called (even count time) must not rest.
    void SetHookResting(Hook hook, bool resting);

private:
    friend class Scene;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool constructed_ = false;
    bool enabledCalled_ = false; // OnEnable ran without a matching OnDisable
    bool created_ = false;
    bool createQueued_ = false;
    bool destroyed_ = false;
    uint8_t unused_ = 0;          // hooks found to be the empty defaults
    uint8_t listed_ = 0;          // the scene's hook lists it is in (bit per list)
    // 1 + its place among the scene's writers waiting to write placements (0: none), so
    // a writer that stops waiting leaves the list without a search through a crowd's.
    uint32_t deferredAt_ = 0;
    uint8_t resting_ = 0;         // walk hooks kept out of their walks by the component (SetHookResting)
    uint64_t order_ = 0;          // creation order in its scene: the order hooks run in
};

} // namespace Dravik

// The definitions of GetTransform and GetScene need the object's class.
#include "platform/scene/SceneObject.h"
