// The floating joystick: it appears where the finger lands, its knob follows the finger
// up to a radius, and Direction is the finger's displacement since touch-down divided
// by that radius (length 0 to 1). The displacement comes from the camera rig's
// accumulated swipe, measured in the frame update before this late-frame step.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

namespace Dravik::Source {

class MonoJoystickController : public Component {
    DRAVIK_COMPONENT(MonoJoystickController)
public:
    static inline MonoJoystickController* Default = nullptr;

    Ref<Image> stick;
    Ref<SceneObject> view;
    float maxOffsetNormalizedByWidth = 0.12f; // radius as a fraction of the screen width
    Vec2 _direction;
    Vec2 _lastDirection;

    Vec2 Direction() const { return _direction; }
    Vec2 LastDirection() const { return _lastDirection; }

    void OnConstruct() override { Default = this; }
    void OnCreate() override { Hide(); }
    void OnDisable() override { Hide(); }
    void OnLateFrame() override;
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    static void Describe(Fields<MonoJoystickController>& f) {
        f.Add("stick", &MonoJoystickController::stick)
            .Add("view", &MonoJoystickController::view)
            .Add("maxOffsetNormalizedByWidth", &MonoJoystickController::maxOffsetNormalizedByWidth);
    }

private:
    void Hide() {
        if (view) view->SetActive(false);
    }
};

} // namespace Dravik::Source
