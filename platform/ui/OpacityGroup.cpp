/*
 * Answers how visible an object is and whether it takes presses by combining the enabled groups
 * from the object itself up to the root. The static functions walk the parents on each call.
 * OpacityChain does the same sums over a kept list and repeats the walk only for another object or
 * a new hierarchy version. With no enabled group on the way the answers are 1 and true.
 */
#include "platform/ui/OpacityGroup.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

namespace {
template <class Fn>
void ForGroups(const SceneObject& object, Fn&& fn) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (auto* g = t->Object().GetComponent<OpacityGroup>(); g && g->Enabled()) fn(*g);
}
} // namespace

float OpacityGroup::AlphaOf(const SceneObject& object) {
    float a = 1;
    // The clamp is needed since the field can be set directly. Two groups at 0.5 give 0.25.
    ForGroups(object, [&](const OpacityGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
    return a;
}

bool OpacityGroup::InteractableOf(const SceneObject& object) {
    bool on = true;
    ForGroups(object, [&](const OpacityGroup& g) { on = on && g.interactable; });
    return on;
}

bool OpacityGroup::BlocksPointerOf(const SceneObject& object) {
    bool on = true;
    ForGroups(object, [&](const OpacityGroup& g) { on = on && g.blocksPointer; });
    return on;
}

const std::vector<const OpacityGroup*>& OpacityChain::Groups(const SceneObject& object) {
    uint64_t version = object.GetScene().HierarchyVersion();
    // There is room for one object's list, so asking about two objects in turn rebuilds it each
    // time.
    if (version != version_ || &object != object_) {
        version_ = version;
        object_ = &object;
        groups_.clear();
        // Disabled groups are kept too; the callers test Enabled() on each call.
        for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
            if (auto* g = t->Object().GetComponent<OpacityGroup>()) groups_.push_back(g);
    }
    return groups_;
}

float OpacityChain::Alpha(const SceneObject& object) {
    float a = 1;
    for (const OpacityGroup* g : Groups(object))
        if (g->Enabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
    return a;
}

bool OpacityChain::Interactable(const SceneObject& object) {
    bool on = true;
    for (const OpacityGroup* g : Groups(object))
        if (g->Enabled()) on = on && g->interactable;
    return on;
}

bool OpacityChain::BlocksPointer(const SceneObject& object) {
    bool on = true;
    for (const OpacityGroup* g : Groups(object))
        if (g->Enabled()) on = on && g->blocksPointer;
    return on;
}

} // namespace Dravik
