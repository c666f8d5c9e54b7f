/*
 * Turns the camera's swipe into a capped knob offset and a direction once per late frame while the
 * level plays, showing the view on press and hiding it on release.
 */
#include "input/MonoJoystickController.h"

#include "flow/LayerDefault.h"
#include "input/MonoCamera.h"
#include "platform/core/Input.h"
#include "platform/ui/RectTransform.h"

namespace Dravik::Source {

void MonoJoystickController::OnLateFrame() {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing()) return;
    const Vec2 screen(static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight()));
    if (Input::Pressed()) {
        if (view) view->SetActive(true);
        if (auto* rect = Object().GetComponent<RectTransform>()) rect->SetPosition(Input::Position());
    } else if (Input::Released()) {
        Hide();
        // Saved before _direction is recomputed below, so it holds the previous late frame's
        // value.
        _lastDirection = _direction;
    }
    const float radius = maxOffsetNormalizedByWidth * screen.x;
    const Vec2 swipe = MonoCamera::CurSwipeNormalized();
    Vec2 offset(-swipe.x * screen.x, -swipe.y * screen.y);
    if (offset.Length() > radius) offset = offset.Normalized() * radius;
    if (stick) stick->GetTransform().SetLocalPosition({offset.x, offset.y, 0});
    // At a screen width of 1000 and a fraction of 0.12 the radius is 120, so a 60-pixel offset
    // gives length 0.5.
    _direction = offset / radius;
}

} // namespace Dravik::Source
