// The scene: owns every scene object and component, runs their lifecycle and the frame
// loop. One scene is the running game; tests make their own.
//
// Frame order (RunFrame):
//   input -> for each due fixed step { create pending, physics-step hooks, Physics
//   systems (simulate, contacts, triggers), routines waiting a step } -> create pending,
//   frame hooks -> routines waiting a frame or seconds -> AfterFrame systems (tweens) ->
//   late-frame hooks -> AfterLateFrame systems (camera blender) -> Draw systems ->
//   end-of-frame destruction.
// Edit frame (RunEditFrame, the level editor while a level is edited): create pending,
//   frame and late-frame hooks of the components that run while editing, designer
//   drawing, end-of-frame destruction. No input stage, no physics step, no routine, no
//   system of play; the game clock stands still. The editor draws the scene itself.
// Inside the editor a play frame also runs the designer drawing, before the Draw stage.
// Hooks run in creation order. An exception thrown by a hook ends that hook only: it is
// logged and the loop goes on with the next one. Changing the tree inside a walk is
// safe: destroyed components are skipped and removed at the end of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

enum class SystemStage { Input, Physics, AfterFrame, AfterLateFrame, Draw, Count };

// A facility that the frame loop calls at one stage (physics world, tween service,
// camera blender, renderer). Engine folders implement it; the game never does.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void RunStage(SystemStage stage, float dt) = 0;
    // Called after an object's physics layer changed (once per system, whatever the
    // number of stages it runs at), for the systems that hear layer changes: a
    // character setting the layer of each of its bones tells only those.
    virtual void OnLayerChanged(SceneObject&) {}
    virtual bool HearsLayerChanges() const { return false; }
};

// Per-scene state owned by an engine facility, found by type: PhysicsWorld::Of(scene).
class SceneExtension {
public:
    virtual ~SceneExtension() = default;
};

struct FrameLoopSettings {
    float fixedDeltaTime = 0.02f; // seconds per physics step
    float maxDeltaTime = 0.1f;    // a longer frame is cut to this (the game slows, never jumps)
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the running game plays in (set by whoever drives the frame loop).
    static Scene* Current() { return current_; }
    static void SetCurrent(Scene* scene) { current_ = scene; }

    // ---- objects ----
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Destroys at the end of the frame; until then the object stays as it is and reads
    // as PendingDestroy.
    void Destroy(SceneObject& object);
    void DestroyImmediate(SceneObject& object);
    void Destroy(Component& component);
    void DestroyImmediate(Component& component);
    // Destroys everything at once (the scene's objects, in reverse creation order).
    void Clear();

    const std::vector<Transform*>& RootTransforms() const { return roots_; }
    SceneObject* FindWithTag(std::string_view tag) const;
    // First object with this full path "Root/Child/Grandchild", or null.
    SceneObject* FindByPath(std::string_view path) const;
    size_t ObjectCount() const { return objects_.size(); }

    // All components of type T on active objects, enabled or not, in creation order.
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        FindAll(out);
        return out;
    }
    // The same into `out` (cleared first), for per-frame callers that keep the vector.
    // Walks only the components of T's kind (see TypeList), with no cast to find them.
    template <class T>
    void FindAll(std::vector<T*>& out) const {
        out.clear();
        for (Component* c : MembersOf<T>())
            if (!c->destroyed_ && c->object_->ActiveInHierarchy()) out.push_back(As<T>(c));
    }
    // The same, kept: `out` is filled again only when something was added, destroyed,
    // switched on or off or moved to another parent since the caller's `version` (start
    // it at kNoVersion). Per-frame callers whose lists rarely change use this.
    static constexpr uint64_t kNoVersion = ~uint64_t{0};
    template <class T>
    void FindAllKept(std::vector<T*>& out, uint64_t& version) const {
        if (version == structureVersion_) return;
        FindAll(out);
        version = structureVersion_;
    }
    // Bumped by every change that can change what FindAll returns.
    uint64_t StructureVersion() const { return structureVersion_; }
    void StructureChanged() { ++structureVersion_; }
    // Bumped only when a component is added or destroyed (not when objects switch on or
    // off or move): for what depends on which components there are, and nothing else.
    uint64_t ComponentsVersion() const { return componentsVersion_; }
    // Bumped with the structure version by every change of the tree's shape or of what its
    // objects carry (an object or a component made or destroyed, a move to another parent),
    // but not by switching objects on or off: parent and component look-ups that do not
    // care whether objects are active key on it, and so outlast the switches of play.
    uint64_t HierarchyVersion() const { return hierarchyVersion_; }
    void HierarchyChanged() {
        ++structureVersion_;
        ++hierarchyVersion_;
    }
    template <class T>
    T* FindFirst() const {
        for (Component* c : MembersOf<T>())
            if (!c->destroyed_ && c->object_->ActiveInHierarchy()) return As<T>(c);
        return nullptr;
    }

    LayerTable& Layers() { return layers_; }
    const LayerTable& Layers() const { return layers_; }

    // ---- lifecycle control for loaders ----
    // While suspended, new objects and components wait: nothing is constructed until
    // ResumeLifecycle, which constructs and enables them in creation order.
    void SuspendLifecycle();
    void ResumeLifecycle();
    bool LifecycleSuspended() const { return suspendDepth_ > 0; }

    // ---- frame loop ----
    FrameLoopSettings& LoopSettings() { return loop_; }
    // Runs one frame of `frameSeconds` (real time; capped by maxDeltaTime).
    void RunFrame(float frameSeconds);
    // Runs one physics step and nothing else (tests).
    void RunPhysicsStep();
    // Runs one frame of the level editor's edit mode (see the order above): what keeps an
    // edited level true to itself while objects move, and the designer drawing. The
    // frame counter advances; the game clock does not (the frame delta reads 0).
    void RunEditFrame();
    // Calls OnDesignerDraw of every enabled component on an active object, in creation order.
    void RunDesignerDraw();
    // Frames (play or edit) run by any scene since the program started. Unlike Time(),
    // which starts again with every game, it never goes back: what belongs to one frame
    // can be told from what a frame of another game left behind.
    static uint64_t FramesEver() { return framesEver_; }
    // Runs the pending creation hooks now (loaders call this to start a scene).
    void RunPendingCreates();
    // The first error that ended a creation hook in this scene, as it was logged, or
    // empty: a start checks it, since a component that failed to create is not there.
    const std::string& FirstCreateError() const { return firstCreateError_; }
    void AddSystem(SystemStage stage, SceneSystem* system, int order = 0);
    void RemoveSystem(SceneSystem* system);

    template <class T>
    T& Extension() {
        const uint32_t id = ExtensionId<T>();
        if (id < extensions_.size() && extensions_[id]) return static_cast<T&>(*extensions_[id]);
        // Made before it takes its slot: its constructor may make other extensions.
        auto made = std::make_unique<T>(*this);
        T& extension = *made;
        if (id >= extensions_.size()) extensions_.resize(id + 1);
        extensions_[id] = std::move(made);
        extensionOrder_.push_back(id);
        return extension;
    }
    // Asked many times a frame by the facilities: one array read, no hashing.
    template <class T>
    T* FindExtension() const {
        const uint32_t id = ExtensionId<T>();
        return id < extensions_.size() ? static_cast<T*>(extensions_[id].get()) : nullptr;
    }

    // Calls `fn` for a component's hook with the error guard; returns fn's result or false.
    template <class Fn>
    auto Invoke(Component& c, Fn&& fn) -> decltype(fn());

    // ---- routines ----
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopAllRoutines(Component& owner);
    size_t RoutineCount() const;

    // ---- placements written when first looked at ----
    // A component that puts off writing transforms holds them (Transform::Hold) and
    // calls DeferPlacements once; the first read or write of a held transform calls
    // SettlePlacements, which has every waiting component write, in creation order, by
    // its WriteDeferredPlacements(). A component that writes or drops its deferred
    // writes by itself first calls CancelDeferred.
    void DeferPlacements(Component& writer) {
        deferredWriters_.push_back(&writer);
        writer.deferredAt_ = static_cast<uint32_t>(deferredWriters_.size());
    }
    void CancelDeferred(Component& writer);
    void SettlePlacements();

    // ---- used by SceneObject and Transform ----
    void OnComponentAdded(Component& c);
    void OnActiveChanged(SceneObject& object, bool activeNow);
    void OnLayerChanged(SceneObject& object) {
        for (size_t i = 0; i < layerSystems_.size(); ++i) layerSystems_[i]->OnLayerChanged(object);
    }
    void AddRoot(Transform& t) { roots_.push_back(&t); }
    void RemoveRoot(Transform& t);
    std::vector<Transform*>& MutableRoots() { return roots_; }
    void SetComponentEnabled(Component& c, bool enabled);
    // See Component::SetHookResting: a resting hook leaves its walk, a woken one joins it
    // again in its place (creation order), as enabling would put it there.
    void SetHookResting(Component& c, uint8_t hook, bool resting);

private:
    struct RoutineSlot {
        Routine::Handle handle;
        Component* owner;
        RoutineId id;
    };
    struct RunningRoutine {
        Routine::Handle handle;
        bool stopRequested;
    };
    struct SystemSlot {
        SceneSystem* system;
        int order;
    };

    void Awaken(Component& c);       // construct if needed, then enable if it should be
    void EnableNow(Component& c);
    void DisableNow(Component& c);
    // `withObject`: its object is being destroyed too (it then needs no taking off its list).
    void DestroyComponentNow(Component& c, bool withObject = false);
    void DestroyObjectNow(SceneObject& object);
    void CollectDestroyed();
    void RunStage(SystemStage stage, float dt);
    void ResumeRoutines(bool physicsPass);
    void ResumeOne(size_t index);
    void KillRoutine(RoutineSlot& slot);
    void ReportError(Component& c, const char* what);
    template <int K> // 0, 1, 2: the physics-step, frame and late-frame hooks
    void WalkHook();
    void WalkHookWhileEditing(uint8_t hookBit);
    void CloseDeferredGaps(); // drops the places writers left in the waiting list
    void EndFrame(); // deferred destruction and the routines' bookkeeping
    void JoinHookLists(Component& c);
    void LeaveHookLists(Component& c);
    void LeaveHookList(Component& c, int list);
    void CompactHookList(int list);
    struct HookEntry;
    static bool EarlierThan(uint64_t order, const HookEntry& e) { return order < e.order; } // searches by creation order

    // Per component type ever asked for, the scene's components of that type (itself or
    // derived), in creation order, destroyed ones until they are collected. The list is
    // made by one search on the first query; after that each new component is tested
    // against the kinds asked for so far, once, when it is added.
    struct TypeList {
        bool (*is)(const Component&) = nullptr;
        std::vector<Component*> members;
    };
    template <class T>
    static uint32_t TypeListId() {
        static const uint32_t id = nextTypeListId_++;
        return id;
    }
    template <class T>
    const std::vector<Component*>& MembersOf() const {
        const uint32_t id = TypeListId<T>();
        if (id < typeLists_.size() && typeLists_[id].is) return typeLists_[id].members;
        return StartTypeList(id, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    // A member of T's list as a T: a plain offset for components, a cast for interfaces
    // that components carry beside their base.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c);
    }
    const std::vector<Component*>& StartTypeList(uint32_t id, bool (*is)(const Component&)) const;
    static inline uint32_t nextTypeListId_ = 0;
    mutable std::vector<TypeList> typeLists_;
    // Per component class met, the type lists its components go in: a level adds thousands
    // of components of a few dozen classes, so each class is tested against each list once,
    // not each component. A list started later is tested when the class is next added;
    // a list started in a gap below the tested ones clears the whole table.
    struct ClassLists {
        uint32_t tested = 0;         // lists with ids below this were tested
        std::vector<uint32_t> lists; // the ones it belongs to, by id
    };
    const ClassLists& ListsOfClass(const Component& c);
    mutable std::unordered_map<const std::type_info*, ClassLists> classLists_;
    mutable const std::type_info* lastClass_ = nullptr; // the class last added, and its entry
    mutable ClassLists* lastClassLists_ = nullptr;

    static inline Scene* current_ = nullptr;
    static inline uint64_t framesEver_ = 0;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Transform*> roots_;
    // Creation order; destroyed ones stay (marked) until CollectDestroyed frees them.
    std::vector<Component*> components_;
    // Per hook (physics step, frame, late frame), the components that run it now, in
    // creation order: a component is in while it is enabled on an active object and
    // not destroyed, and leaves a list for good once that hook turns out to be the
    // empty default. A walk thus touches only components with work to do, however many
    // sleep in pools or on hidden panels. Each entry keeps its component's creation order,
    // so a search never reads the components. One that leaves clears its entry, which
    // stays as a hole (`hookHoles_`) until the list's next walk closes them: a level going
    // away, or a crowd switched off, moves no other entry. Only an entry put in before
    // others (and the closing) moves entries; it counts an edit (`hookEdits_`), which tells
    // a walk under way to find its place again.
    struct HookEntry {
        uint64_t order;   // the component's creation order, kept in the hole too
        Component* c;     // null: a hole
    };
    std::vector<HookEntry> hookUsers_[3];
    uint64_t hookEdits_[3] = {0, 0, 0};
    bool hookHoles_[3] = {false, false, false};
    uint64_t nextComponentOrder_ = 0;
    std::vector<Component*> pendingCreate_;
    std::string lastHookError_;
    std::string firstCreateError_;
    std::vector<Component*> deferredWriters_; // see DeferPlacements; null where a writer left
    size_t deferredGone_ = 0;                 // those nulls
    bool settling_ = false;
    std::vector<Component*> awaitingAwake_;
    int suspendDepth_ = 0;
    bool anyDestroyed_ = false;
    bool componentsLeftObjects_ = false; // a component was destroyed on an object that stays
    bool anyPendingDestroy_ = false;
    std::vector<SceneObject*> pendingDestroyObjects_;
    std::vector<Component*> pendingDestroyComponents_;
    std::vector<std::vector<Component*>> spareAffected_; // OnActiveChanged's lists, for reuse
    std::vector<SceneObject*> activeWalk_;

    std::vector<RoutineSlot> routines_;
    std::vector<RunningRoutine> running_; // routines resumed and not yet suspended, innermost last
    RoutineId nextRoutineId_ = 1;
    bool routinesDirty_ = false;

    std::vector<SystemSlot> systems_[static_cast<int>(SystemStage::Count)];
    // Each system once, in the order first added: a level's characters set the layer of
    // every bone at creation, and a system at three stages need not hear it three times.
    std::vector<SceneSystem*> distinctSystems_;
    std::vector<SceneSystem*> layerSystems_; // those of distinctSystems_ that hear layer changes
    // Per extension type (numbered on first use, for every scene alike), its instance.
    template <class T>
    static uint32_t ExtensionId() {
        static const uint32_t id = nextExtensionId_++;
        return id;
    }
    static inline uint32_t nextExtensionId_ = 0;
    std::vector<std::unique_ptr<SceneExtension>> extensions_;
    std::vector<uint32_t> extensionOrder_; // creation order: they go in the reverse one

    LayerTable layers_;
    FrameLoopSettings loop_;
    double accumulator_ = 0;
    uint64_t structureVersion_ = 0;
    uint64_t componentsVersion_ = 0;
    uint64_t hierarchyVersion_ = 0;
};

// ---- inline ----
template <class Fn>
auto Scene::Invoke(Component& c, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& e) {
        ReportError(c, e.what());
    } catch (...) {
        ReportError(c, "unknown error");
    }
    if constexpr (!std::is_void_v<decltype(fn())>) return decltype(fn()){};
}

} // namespace Dravik
