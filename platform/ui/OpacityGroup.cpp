#include "platform/ui/OpacityGroup.h"

#include <algorithm>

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

} // namespace Dravik
