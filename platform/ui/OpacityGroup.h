// Fades a whole panel: its alpha multiplies into every element below it, and two flags
// switch the subtree's pointer handling: interactable false makes buttons and sliders
// ignore presses (they still block), blocksPointer false lets presses fall through to
// whatever is underneath.
#pragma once

#include "platform/anim/StateAnimator.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

// Panels fade through their state animator, which writes the "alpha" channel here.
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
        if (channel != "alpha") return false;
        alpha = Clamp01(value);
        return true;
    }

    // Products and conjunctions over the enabled groups on `object` and its ancestors.
    static float AlphaOf(const SceneObject& object);
    static bool InteractableOf(const SceneObject& object);
    static bool BlocksPointerOf(const SceneObject& object);
};

} // namespace Dravik
