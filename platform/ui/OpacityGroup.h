// Fades a whole panel: its alpha multiplies into every element below it, and two flags
// switch the subtree's pointer handling: interactable false makes buttons and sliders
// ignore presses (they still block), blocksPointer false lets presses fall through to
// whatever is underneath.
#pragma once

#include <vector>

#include "platform/anim/StateAnimator.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

// Panels fade through their state animator, which writes the "alpha" channel here; a
// clip may also write "interactable" (0 off, 1 on; from 0.5 up counts as on), so that a
// panel that waits before it comes in takes no presses while it is unseen.
class OpacityGroup : public Component, public AnimatableChannels {
    DRAVIK_COMPONENT(OpacityGroup)
public:
    float alpha = 1;          // 0..1
    bool interactable = true;
    bool blocksPointer = true;

    static void Describe(Fields<OpacityGroup>& f) {
        f.Add("alpha", &OpacityGroup::alpha).Add("interactable", &OpacityGroup::interactable)
            .Add("blocksPointer", &OpacityGroup::blocksPointer);
    }

    bool SetChannel(std::string_view channel, float value) override {
        if (channel == "interactable") {
            interactable = value >= 0.5f;
            return true;
        }
        if (channel != "alpha") return false;
        alpha = Clamp01(value);
        return true;
    }

    // Products and conjunctions over the enabled groups on `object` and its ancestors.
    static float AlphaOf(const SceneObject& object);
    static bool InteractableOf(const SceneObject& object);
    static bool BlocksPointerOf(const SceneObject& object);
};

// The groups on an object and its parents, nearest first, for an element that asks every
// frame: looked up again only when the scene's hierarchy changed (a parent or a
// component; switching objects on and off does not change which groups are above), while each group's enabled flag and values are read live, so the
// answers are those of the functions above.
class OpacityChain {
public:
    float Alpha(const SceneObject& object);
    bool Interactable(const SceneObject& object);
    bool BlocksPointer(const SceneObject& object);

private:
    const std::vector<const OpacityGroup*>& Groups(const SceneObject& object);
    std::vector<const OpacityGroup*> groups_;
    const SceneObject* object_ = nullptr;
    uint64_t version_ = ~uint64_t{0};
};

} // namespace Dravik
