#include "platform/scene/Scene.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>

#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Prefetch.h"
#include "platform/core/Time.h"

namespace Dravik {

Scene::Scene() {
    components_.reserve(1024);
    for (auto& list : hookUsers_) list.reserve(1024);
    pendingCreate_.reserve(256);
    routines_.reserve(64);
    running_.reserve(16);
}

Scene::~Scene() {
    Clear();
    // An extension may lean on one made before it: the last made goes first.
    for (auto it = extensionOrder_.rbegin(); it != extensionOrder_.rend(); ++it) extensions_[*it].reset();
    if (current_ == this) current_ = nullptr;
}

// ---------------------------------------------------------------- objects

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& obj = *objects_.back();
    Transform& t = obj.GetTransform();
    HierarchyChanged();
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
    } else {
        roots_.push_back(&t);
    }
    return obj;
}

void Scene::RemoveRoot(Transform& t) {
    // Usually one of the last (an object just moved to the roots to be destroyed, or a
    // fresh copy on its way under a parent): looked for from the end, and found once.
    auto it = std::find(roots_.rbegin(), roots_.rend(), &t);
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed_ || object.pendingDestroy_) return;
    object.pendingDestroy_ = true;
    pendingDestroyObjects_.push_back(&object);
    anyPendingDestroy_ = true;
}

void Scene::Destroy(Component& component) {
    if (component.destroyed_) return;
    pendingDestroyComponents_.push_back(&component);
    anyPendingDestroy_ = true;
}

void Scene::DestroyImmediate(SceneObject& object) {
    if (object.destroyed_) return;
    DestroyObjectNow(object);
    CollectDestroyed();
}

void Scene::DestroyImmediate(Component& component) {
    if (component.destroyed_) return;
    DestroyComponentNow(component);
}

void Scene::DestroyObjectNow(SceneObject& object) {
    object.PrefetchChildrenAndComponents();
    // Children first, so each component sees its parents intact while it goes.
    while (!object.GetTransform().children_.empty()) DestroyObjectNow(object.GetTransform().children_.back()->Object());
    object.PrefetchToken();
    for (auto& c : object.components_) c->PrefetchToken();
    for (auto it = object.components_.rbegin(); it != object.components_.rend(); ++it) DestroyComponentNow(**it, true);
    object.destroyed_ = true;
    HierarchyChanged();
    object.Expire();
    Transform& t = object.GetTransform();
    if (t.parent_) {
        // Children go last first, so this is usually the last one.
        auto& siblings = t.parent_->children_;
        if (!siblings.empty() && siblings.back() == &t) siblings.pop_back();
        else std::erase(siblings, &t);
        t.parent_ = nullptr;
        t.MarkStale();
    } else {
        RemoveRoot(t);
    }
    anyDestroyed_ = true;
}

void Scene::DestroyComponentNow(Component& c, bool withObject) {
    if (c.destroyed_) return;
    // One that goes while its object stays is taken off the object's list when collected.
    if (!withObject) componentsLeftObjects_ = true;
    StopAllRoutines(c);
    const RoutineId before = nextRoutineId_;
    if (c.enabledCalled_) DisableNow(c);
    c.destroyed_ = true;
    HierarchyChanged();
    ++componentsVersion_;
    if (c.constructed_) Invoke(c, [&] { c.OnDestroy(); });
    if (nextRoutineId_ != before) StopAllRoutines(c); // OnDisable or OnDestroy started one
    c.Expire();
    // It stays in the scene's lists, marked, until CollectDestroyed frees it: every walk
    // skips destroyed components, and a level going away needs no search per component.
    anyDestroyed_ = true;
}

namespace {
// A restart collects a whole level, tens of thousands of objects and components that the
// frames since it was made pushed out of the caches: each sweep asks for the memory of
// the ones a few places on while it looks at the current one.
constexpr size_t kSweepAhead = 8;
} // namespace

void Scene::CollectDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    // The lists first, while the destroyed components are still there to be asked.
    auto EraseGone = [](std::vector<Component*>& list) {
        const size_t n = list.size();
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i + kSweepAhead < n && list[i + kSweepAhead]) __builtin_prefetch(list[i + kSweepAhead]);
            Component* c = list[i];
            if (!c || c->destroyed_) continue;
            list[kept++] = c;
        }
        list.resize(kept);
    };
    EraseGone(components_);
    for (TypeList& list : typeLists_) EraseGone(list.members);
    EraseGone(pendingCreate_);
    EraseGone(awaitingAwake_);
    if (componentsLeftObjects_) {
        componentsLeftObjects_ = false;
        for (auto& obj : objects_) {
            if (obj->destroyed_) continue;
            std::erase_if(obj->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
        }
    }
    // In creation order, as they go; the objects left keep theirs.
    const size_t n = objects_.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + kSweepAhead < n) {
            PrefetchWhole<SceneObject>(objects_[i + kSweepAhead].get());
        }
        if (objects_[i]->destroyed_) {
            objects_[i].reset();
            continue;
        }
        if (kept != i) objects_[kept] = std::move(objects_[i]);
        ++kept;
    }
    objects_.resize(kept);
}

void Scene::CancelDeferred(Component& writer) {
    // The writer's last entry goes, found where it was put (the entries for one writer
    // are equal, so which of them goes leaves the same writes). A crowd of characters
    // changing clips in one step (opponents waking together) each leave at once, not
    // after a walk along a list as long as the crowd: the place is left empty, and the
    // empty places are closed up once they are half the list.
    const uint32_t at = writer.deferredAt_;
    writer.deferredAt_ = 0;
    if (at > 0 && at <= deferredWriters_.size() && deferredWriters_[at - 1] == &writer) {
        if (at == deferredWriters_.size()) {
            deferredWriters_.pop_back();
        } else {
            deferredWriters_[at - 1] = nullptr;
            ++deferredGone_;
        }
    } else {
        // Not where it was put (it deferred again, or the list was taken for writing):
        // looked for as ever, from the end where a level going away cancels first.
        auto it = std::find(deferredWriters_.rbegin(), deferredWriters_.rend(), &writer);
        if (it == deferredWriters_.rend()) return;
        *it = nullptr;
        ++deferredGone_;
    }
    while (!deferredWriters_.empty() && !deferredWriters_.back()) {
        deferredWriters_.pop_back();
        --deferredGone_;
    }
    if (deferredGone_ > 0 && deferredGone_ * 2 >= deferredWriters_.size()) CloseDeferredGaps();
}

void Scene::CloseDeferredGaps() {
    size_t kept = 0;
    for (Component* w : deferredWriters_) {
        if (!w) continue;
        deferredWriters_[kept++] = w;
        if (w->deferredAt_ != 0) w->deferredAt_ = static_cast<uint32_t>(kept);
    }
    deferredWriters_.resize(kept);
    deferredGone_ = 0;
}

void Scene::SettlePlacements() {
    // A read made while the writers write (one writer's transform under another's) sees
    // what is there: the writers are already at work.
    if (settling_ || deferredWriters_.empty()) return;
    settling_ = true;
    // Taken out of the list, so a writer deferring again while they write stays on it
    // (the list keeps its room: the two swap back when nothing was added).
    std::vector<Component*> writers;
    writers.swap(deferredWriters_);
    if (deferredGone_ > 0) {
        std::erase(writers, nullptr);
        deferredGone_ = 0;
    }
    // Usually in order already: they deferred during one walk of the late-frame hooks.
    // Creation orders are unique, so a plain sort keeps the order a stable one would,
    // without the buffer a stable sort takes each time.
    auto earlier = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
    if (!std::is_sorted(writers.begin(), writers.end(), earlier)) std::sort(writers.begin(), writers.end(), earlier);
    for (Component* writer : writers) {
        writer->deferredAt_ = 0; // out of the list now; deferring again puts it on the new one
        Invoke(*writer, [&] { writer->WriteDeferredPlacements(); });
    }
    writers.clear();
    if (deferredWriters_.empty()) deferredWriters_.swap(writers);
    settling_ = false;
}

void Scene::Clear() {
    while (!roots_.empty()) DestroyObjectNow(roots_.back()->Object());
    CollectDestroyed();
    pendingDestroyObjects_.clear();
    pendingDestroyComponents_.clear();
    for (auto& r : routines_)
        if (r.handle) KillRoutine(r);
    routines_.clear();
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->ActiveInHierarchy() && o->tag_ == tag) return o.get();
    return nullptr;
}

const std::vector<Component*>& Scene::StartTypeList(uint32_t id, bool (*is)(const Component&)) const {
    if (id >= typeLists_.size()) typeLists_.resize(id + 1);
    TypeList& list = typeLists_[id];
    list.is = is;
    // Classes tested before may have passed this list by while it was a gap.
    classLists_.clear();
    lastClass_ = nullptr;
    lastClassLists_ = nullptr;
    list.members.clear();
    for (Component* c : components_)
        if (c && is(*c)) list.members.push_back(c);
    return list.members;
}

SceneObject* Scene::FindByPath(std::string_view path) const { return SceneObject::FindByPath(roots_, path); }

// ---------------------------------------------------------------- lifecycle

void Scene::SuspendLifecycle() { ++suspendDepth_; }

void Scene::ResumeLifecycle() {
    assert(suspendDepth_ > 0);
    if (--suspendDepth_ > 0) return;
    // Index walk: hooks may add components, which join the end of the list.
    for (size_t i = 0; i < awaitingAwake_.size(); ++i) {
        Component* c = awaitingAwake_[i];
        if (c && !c->destroyed_ && c->object_->ActiveInHierarchy()) Awaken(*c);
    }
    awaitingAwake_.clear();
}

const Scene::ClassLists& Scene::ListsOfClass(const Component& c) {
    const std::type_info* kind = &typeid(c);
    if (kind != lastClass_) {
        lastClass_ = kind;
        lastClassLists_ = &classLists_[kind]; // entries stay where they are as the table grows
    }
    ClassLists& entry = *lastClassLists_;
    for (; entry.tested < typeLists_.size(); ++entry.tested) {
        const TypeList& list = typeLists_[entry.tested];
        if (list.is && list.is(c)) entry.lists.push_back(entry.tested);
    }
    return entry;
}

void Scene::OnComponentAdded(Component& c) {
    components_.push_back(&c);
    for (uint32_t id : ListsOfClass(c).lists) typeLists_[id].members.push_back(&c);
    c.order_ = nextComponentOrder_++;
    HierarchyChanged();
    ++componentsVersion_;
    if (suspendDepth_ > 0) {
        awaitingAwake_.push_back(&c);
        return;
    }
    if (c.object_->ActiveInHierarchy()) Awaken(c);
}

void Scene::Awaken(Component& c) {
    if (c.destroyed_) return;
    if (!c.constructed_) {
        c.constructed_ = true;
        Invoke(c, [&] { c.OnConstruct(); });
    }
    if (c.enabled_ && !c.enabledCalled_ && !c.destroyed_ && c.object_->ActiveInHierarchy()) EnableNow(c);
}

void Scene::EnableNow(Component& c) {
    c.enabledCalled_ = true;
    JoinHookLists(c);
    Invoke(c, [&] { c.OnEnable(); });
    if (!c.created_ && !c.createQueued_ && !c.destroyed_) {
        c.createQueued_ = true;
        pendingCreate_.push_back(&c);
    }
}

void Scene::DisableNow(Component& c) {
    c.enabledCalled_ = false;
    LeaveHookLists(c);
    Invoke(c, [&] { c.OnDisable(); });
}

void Scene::SetComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled || c.destroyed_) return;
    c.enabled_ = enabled;
    if (!c.object_->ActiveInHierarchy() || suspendDepth_ > 0) return;
    if (enabled)
        Awaken(c);
    else if (c.enabledCalled_)
        DisableNow(c);
}

void Scene::OnActiveChanged(SceneObject& object, bool activeNow) {
    // Collect the subtree first: hooks may change the tree while we walk it. The lists are
    // kept for reuse (objects switched on and off every step must not allocate); a hook
    // that switches another object meanwhile takes another spare list.
    std::vector<Component*> affected;
    if (!spareAffected_.empty()) {
        affected.swap(spareAffected_.back());
        spareAffected_.pop_back();
    }
    struct GiveBack {
        std::vector<std::vector<Component*>>& spares;
        std::vector<Component*>& list;
        ~GiveBack() {
            list.clear();
            spares.push_back(std::move(list));
        }
    } giveBack{spareAffected_, affected};
    std::vector<SceneObject*>& stack = activeWalk_; // not used again until the walk is over
    stack.clear();
    stack.push_back(&object);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o != &object && !o->active_) continue; // an inactive child stays inactive
        for (auto& c : o->components_) affected.push_back(c.get());
        const auto& kids = o->GetTransform().Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->Object());
    }
    if (suspendDepth_ > 0) {
        if (activeNow)
            for (Component* c : affected)
                if (!c->constructed_) awaitingAwake_.push_back(c);
        return;
    }
    for (Component* c : affected) {
        if (c->destroyed_) continue;
        if (activeNow) {
            Awaken(*c);
        } else {
            StopAllRoutines(*c);
            if (c->enabledCalled_) DisableNow(*c);
        }
    }
}

void Scene::RunPendingCreates() {
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (!c || c->destroyed_ || c->created_) continue;
        if (!c->enabledCalled_) {
            c->createQueued_ = false; // disabled before it was created: waits for the next enable
            continue;
        }
        c->created_ = true;
        if (!Invoke(*c, [&] { c->OnCreate(); return true; }) && firstCreateError_.empty())
            firstCreateError_ = lastHookError_;
    }
    pendingCreate_.clear();
}

void Scene::ReportError(Component& c, const char* what) {
    lastHookError_ = std::string(c.TypeName()) + " on \"" + (c.object_ ? c.object_->Name() : std::string("?")) +
                     "\": " + what;
    Log::Error(lastHookError_);
}

// ---------------------------------------------------------------- frame loop

void Scene::AddSystem(SystemStage stage, SceneSystem* system, int order) {
    auto& list = systems_[static_cast<int>(stage)];
    auto at = std::find_if(list.begin(), list.end(), [&](const SystemSlot& s) { return s.order > order; });
    list.insert(at, SystemSlot{system, order});
    if (std::find(distinctSystems_.begin(), distinctSystems_.end(), system) == distinctSystems_.end()) {
        distinctSystems_.push_back(system);
        if (system->HearsLayerChanges()) layerSystems_.push_back(system);
    }
}

void Scene::RemoveSystem(SceneSystem* system) {
    for (auto& list : systems_) std::erase_if(list, [&](const SystemSlot& s) { return s.system == system; });
    std::erase(distinctSystems_, system);
    std::erase(layerSystems_, system);
}

void Scene::RunStage(SystemStage stage, float dt) {
    auto& list = systems_[static_cast<int>(stage)];
    for (size_t i = 0; i < list.size(); ++i) list[i].system->RunStage(stage, dt);
}

void Scene::CompactHookList(int list) {
    if (!hookHoles_[list]) return;
    hookHoles_[list] = false;
    std::erase_if(hookUsers_[list], [](const HookEntry& e) { return !e.c; });
    ++hookEdits_[list]; // the entries moved: a walk under way (a walk from inside a hook) finds its place again
}

void Scene::JoinHookLists(Component& c) {
    for (int k = 0; k < 3; ++k) {
        const uint8_t bit = static_cast<uint8_t>(1u << k);
        if ((c.listed_ | c.unused_ | c.resting_) & bit) continue;
        std::vector<HookEntry>& list = hookUsers_[k];
        c.listed_ |= bit;
        // Components are mostly enabled in the order they were made: usually the end.
        if (list.empty() || list.back().order < c.order_) {
            list.push_back({c.order_, &c});
            ++hookEdits_[k]; // the list grew (and may have moved): a walk takes its new bounds
            continue;
        }
        auto at = std::upper_bound(list.begin(), list.end(), c.order_, EarlierThan);
        if (at != list.begin() && (at - 1)->order == c.order_) {
            (at - 1)->c = &c; // its own hole, left since it last ran: nothing moves
            continue;
        }
        list.insert(at, HookEntry{c.order_, &c});
        ++hookEdits_[k];
    }
}

void Scene::LeaveHookLists(Component& c) {
    for (int k = 0; k < 3; ++k)
        if (c.listed_ & (1u << k)) LeaveHookList(c, k);
}

void Scene::LeaveHookList(Component& c, int k) {
    std::vector<HookEntry>& list = hookUsers_[k];
    auto at = std::upper_bound(list.begin(), list.end(), c.order_, EarlierThan);
    assert(at != list.begin() && (at - 1)->c == &c);
    (at - 1)->c = nullptr;
    hookHoles_[k] = true;
    c.listed_ &= static_cast<uint8_t>(~(1u << k));
}

void Scene::SetHookResting(Component& c, uint8_t hook, bool resting) {
    assert(hook == Component::kHookPhysics || hook == Component::kHookFrame || hook == Component::kHookLate);
    if (resting) {
        c.resting_ |= hook;
        if (c.listed_ & hook) LeaveHookList(c, std::countr_zero(static_cast<unsigned>(hook)));
        return;
    }
    c.resting_ &= static_cast<uint8_t>(~hook);
    // In its walks only while enabled on an active object; enabling lists it otherwise.
    if (c.enabledCalled_ && !c.destroyed_) JoinHookLists(c);
}

namespace {
// Hooks of many like components (a crowd of characters) are short, and each starts by
// waiting for its component's memory: the walk asks for the one a few places on while
// the current one runs. A short list stays in the cache from frame to frame, so only a
// long one asks.
constexpr size_t kWalkAhead = 4;
constexpr size_t kCrowdWalk = 64;
[[gnu::always_inline]] inline void PrefetchComponent(const Component* c) {
    if (c) PrefetchLines(c, 2);
}
} // namespace

template <int K>
void Scene::WalkHook() {
    // Creation order. A hook may switch components on or off, make or destroy them:
    // after any such edit the walk goes on from the first component made after the one
    // that just ran, among those running then, just as if every component had been
    // visited and the stopped ones passed over. While no edit is counted the list stays
    // where it is, so the walk keeps its place and its bounds between calls.
    constexpr uint8_t hookBit = static_cast<uint8_t>(1u << K);
    static_assert(hookBit == Component::kHookPhysics || hookBit == Component::kHookFrame || hookBit == Component::kHookLate);
    std::vector<HookEntry>& list = hookUsers_[K];
    HookEntry* entries = list.data();
    size_t size = list.size();
    uint64_t edits = hookEdits_[K];
    const bool crowd = size > kCrowdWalk;
    size_t i = 0;
    while (i < size) {
        Component* c = entries[i].c;
        if (!c || !c->created_) { // a hole, or enabled since the last creation pass
            ++i;
            continue;
        }
        if (crowd && i + kWalkAhead < size) PrefetchComponent(entries[i + kWalkAhead].c);
        const uint64_t order = entries[i].order;
        if constexpr (K == 0) Invoke(*c, [&] { c->OnPhysicsStep(); });
        else if constexpr (K == 1) Invoke(*c, [&] { c->OnFrame(); });
        else Invoke(*c, [&] { c->OnLateFrame(); });
        if (hookEdits_[K] != edits) [[unlikely]] {
            // Entries moved: find the place again.
            edits = hookEdits_[K];
            entries = list.data();
            size = list.size();
            i = static_cast<size_t>(std::upper_bound(list.begin(), list.end(), order, EarlierThan) - list.begin());
            if (i == 0 || entries[i - 1].order != order) continue; // `c`'s entry is not there
        } else {
            ++i; // nothing moved: entries[i - 1] is the entry just run
        }
        // `c` left the list (and may be gone) when its entry is a hole.
        if (entries[i - 1].c != c) continue;
        // The default hook marks itself unused: this component leaves the list for good.
        if (c->unused_ & hookBit) {
            entries[i - 1].c = nullptr;
            c->listed_ &= static_cast<uint8_t>(~hookBit);
            hookHoles_[K] = true;
        }
    }
    CompactHookList(K);
}

void Scene::RunPhysicsStep() {
    EngineTime& time = Time();
    time.fixedDeltaTime = loop_.fixedDeltaTime;
    ++time.physicsStepCount;
    time.fixedTime += loop_.fixedDeltaTime;
    time.inPhysicsStep = true;
    RunPendingCreates();
    WalkHook<0>();
    RunStage(SystemStage::Physics, loop_.fixedDeltaTime);
    time.inPhysicsStep = false;
    ResumeRoutines(true);
}

void Scene::RunFrame(float frameSeconds) {
    Scene* previous = current_;
    current_ = this;
    EngineTime& time = Time();
    float dt = std::min(std::max(frameSeconds, 0.0f), loop_.maxDeltaTime);
    ++time.frameCount;
    ++framesEver_;
    time.realDeltaTime = frameSeconds;
    time.realTime += frameSeconds;
    time.time += dt;
    time.deltaTime = dt;
    time.fixedDeltaTime = loop_.fixedDeltaTime;

    RunStage(SystemStage::Input, dt);

    accumulator_ += dt;
    // A tiny tolerance keeps 0.02 s frames from drifting into a skipped step.
    while (accumulator_ + 1e-7 >= loop_.fixedDeltaTime) {
        accumulator_ -= loop_.fixedDeltaTime;
        RunPhysicsStep();
    }

    RunPendingCreates();
    WalkHook<1>();
    ResumeRoutines(false);
    RunStage(SystemStage::AfterFrame, dt);
    WalkHook<2>();
    RunStage(SystemStage::AfterLateFrame, dt);
    if (Application::IsEditor()) RunDesignerDraw();
    RunStage(SystemStage::Draw, dt);
    EndFrame();
    current_ = previous ? previous : this;
}

void Scene::RunEditFrame() {
    Scene* previous = current_;
    current_ = this;
    EngineTime& time = Time();
    ++time.frameCount;
    ++framesEver_;
    time.deltaTime = 0;
    RunPendingCreates();
    WalkHookWhileEditing(Component::kHookFrame);
    WalkHookWhileEditing(Component::kHookLate);
    RunDesignerDraw();
    EndFrame();
    current_ = previous ? previous : this;
}

void Scene::WalkHookWhileEditing(uint8_t hookBit) {
    // A copy: a hook that edits the scene leaves this walk as it was. Edit frames are few
    // and the components that run in them fewer.
    const int k = hookBit == Component::kHookFrame ? 1 : 2;
    std::vector<Component*> list;
    for (const HookEntry& e : hookUsers_[k])
        if (e.c && e.c->created_ && e.c->RunsWhileEditing()) list.push_back(e.c);
    for (Component* c : list) {
        if (c->destroyed_ || !c->IsActiveAndEnabled() || (c->unused_ & hookBit)) continue;
        if (hookBit == Component::kHookFrame) Invoke(*c, [&] { c->OnFrame(); });
        else Invoke(*c, [&] { c->OnLateFrame(); });
    }
}

void Scene::RunDesignerDraw() {
    // By index: a drawing hook that adds a component (it should not) cannot break the walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->destroyed_ || !c->IsActiveAndEnabled()) continue;
        Invoke(*c, [&] { c->OnDesignerDraw(); });
    }
}

void Scene::EndFrame() {
    // Deferred destruction.
    if (anyPendingDestroy_) {
        anyPendingDestroy_ = false;
        for (size_t i = 0; i < pendingDestroyComponents_.size(); ++i)
            DestroyComponentNow(*pendingDestroyComponents_[i]);
        pendingDestroyComponents_.clear();
        for (size_t i = 0; i < pendingDestroyObjects_.size(); ++i) {
            Ref<SceneObject> obj(pendingDestroyObjects_[i]);
            if (obj) DestroyObjectNow(*obj);
        }
        pendingDestroyObjects_.clear();
    }
    CollectDestroyed();
    if (routinesDirty_) {
        std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
        routinesDirty_ = false;
    }
}

// ---------------------------------------------------------------- routines

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    RoutineId id = nextRoutineId_++;
    routines_.push_back(RoutineSlot{h, &owner, id});
    ResumeOne(routines_.size() - 1); // runs to its first wait, as a call would
    return id;
}

void Scene::ResumeOne(size_t index) {
    Routine::Handle h = routines_[index].handle;
    h.promise().wait = RoutineWait::None;
    running_.push_back(RunningRoutine{h, false});
    h.resume();
    bool stopped = running_.back().stopRequested;
    running_.pop_back();
    if (h.done() || stopped) {
        // The vector may have grown inside resume(); find the slot again by its handle.
        for (auto& r : routines_)
            if (r.handle == h) { r.handle = {}; break; }
        h.destroy();
        routinesDirty_ = true;
    }
}

void Scene::KillRoutine(RoutineSlot& r) {
    // A routine that is running right now (it stopped itself or its caller) cannot be
    // destroyed under its own feet: it is marked and destroyed when it suspends.
    for (auto& run : running_)
        if (run.handle == r.handle) {
            run.stopRequested = true;
            r.handle = {};
            routinesDirty_ = true;
            return;
        }
    r.handle.destroy();
    r.handle = {};
    routinesDirty_ = true;
}

void Scene::StopRoutine(Component& owner, RoutineId id) {
    for (auto& r : routines_)
        if (r.handle && r.owner == &owner && r.id == id) KillRoutine(r);
}

void Scene::StopAllRoutines(Component& owner) {
    for (auto& r : routines_)
        if (r.handle && r.owner == &owner) KillRoutine(r);
}

size_t Scene::RoutineCount() const {
    size_t n = 0;
    for (auto& r : routines_) n += r.handle ? 1 : 0;
    return n;
}

void Scene::ResumeRoutines(bool physicsPass) {
    const EngineTime& time = Time();
    size_t n = routines_.size(); // routines started during this pass wait for the next
    for (size_t i = 0; i < n; ++i) {
        Routine::Handle h = routines_[i].handle;
        if (!h) continue;
        auto& p = h.promise();
        bool due = false;
        if (physicsPass) {
            due = p.wait == RoutineWait::PhysicsStep && time.physicsStepCount > p.afterCount;
        } else {
            switch (p.wait) {
            case RoutineWait::Frame: due = time.frameCount > p.afterCount; break;
            case RoutineWait::Seconds: due = time.time + 1e-9 >= p.until; break;
            case RoutineWait::RealSeconds: due = time.realTime + 1e-9 >= p.until; break;
            default: break;
            }
        }
        if (due) ResumeOne(i);
    }
}

} // namespace Dravik
