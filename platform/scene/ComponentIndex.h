// A list of the live components of one kind in a scene, kept by the components
// themselves (added when constructed, removed when destroyed), so a facility that walks
// them every frame does not search the whole scene each time something is spawned or
// switched. Kept() answers what Scene::FindAll would (the ones on active objects, in
// creation order), looking again only when the scene's structure changed.
// The order kept is the components' creation order in their scene.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

template <class T>
class ComponentIndex {
public:
    void Add(T& c) {
        const uint64_t stamp = c.CreationOrder();
        // Usually the newest; one constructed late (its object was inactive) goes in its place.
        auto it = std::upper_bound(entries_.begin(), entries_.end(), stamp,
                                   [](uint64_t s, const Entry& e) { return s < e.stamp; });
        entries_.insert(it, Entry{stamp, &c});
    }
    void Remove(T& c) {
        std::erase_if(entries_, [&](const Entry& e) { return e.component == &c; });
    }
    size_t Size() const { return entries_.size(); }
    // The first indexed component in creation order that `pick` accepts, or null.
    template <class Pick>
    T* First(Pick&& pick) const {
        for (const Entry& e : entries_)
            if (pick(*e.component)) return e.component;
        return nullptr;
    }

    // The indexed components on active objects in creation order into `out`, filled again
    // only when the scene's structure moved since `version` (start it at Scene::kNoVersion).
    void Kept(const Scene& scene, std::vector<T*>& out, uint64_t& version) const {
        if (version == scene.StructureVersion()) return;
        out.clear();
        for (const Entry& e : entries_)
            if (e.component->Object().ActiveInHierarchy()) out.push_back(e.component);
        version = scene.StructureVersion();
    }

private:
    struct Entry {
        uint64_t stamp;
        T* component;
    };
    std::vector<Entry> entries_;
};

} // namespace Dravik
