// An element the player drags with the finger and taps. On an interface layer it moves
// in the layer's coordinates; as a 2D object of the world it moves (or turns) under the
// pointer as seen through the main camera, through its 2D body when asked. A drag keeps
// the grab offset it began with, optionally approaching at a limited speed. A tap clicks
// only if the camera did not scroll between press and release.
// Pointer events come from the UiSystem; the frame update does the moving. An element
// reacts only after someone writes Interactable(true).
#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

namespace Dravik::Source {

class MonoInteractable : public Component, public PointerHandler {
    DRAVIK_COMPONENT(MonoInteractable)
public:
    static constexpr float kClickCameraTolerance = 0.1f; // world units of camera scroll along x
    static inline const std::string EventKeyOnClick = "EventKeyOnClick";
    static inline const std::string EventKeyOnDragStart = "EventKeyOnDragStart";
    static inline const std::string EventKeyOnDragEnd = "EventKeyOnDragEnd";

    bool limitSpeed = false;
    bool rotating = false;      // a world element turns with the drag instead of moving
    bool physicsMove = false;   // move a world element through its 2D body when it has one
    float speed = 0;            // world units per second of game time, with limitSpeed

    Event OnDragStart;
    Event OnDragEnd;
    Event OnClick;

    Ref<Collider2D> collider;
    Ref<RigidBody2D> rigidbody2D;
    Ref<RectTransform> rect;
    Ref<Canvas> canvas;         // none for a world element
    bool isDrag = false;
    bool positionChanged = false;
    bool rotationChanged = false;
    Vec2 startDragMousePos;
    Vec2 startBodyPos;
    Vec2 prevBodyPos;
    Vec2 cameraPosOnPointerDown;
    float startAngleDiff = 0;   // degrees
    float prevAngle = 0;

    bool Interactable() const { return interactable_; }
    // Also switches the 2D collider to match, and ends any drag at once.
    void SetInteractable(bool value);
    bool IsDrag() const { return isDrag; }
    bool PositionChanged() const { return positionChanged; }
    void SetPositionChanged(bool value) { positionChanged = value; }
    bool RotationChanged() const { return rotationChanged; }
    void SetRotationChanged(bool value) { rotationChanged = value; }

    void OnBeginDrag(const PointerEventData&) override;
    void OnEndDrag(const PointerEventData&) override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    static void Describe(Fields<MonoInteractable>& f) {
        f.Add("limitSpeed", &MonoInteractable::limitSpeed)
            .Add("rotating", &MonoInteractable::rotating)
            .Add("physicsMove", &MonoInteractable::physicsMove)
            .Add("speed", &MonoInteractable::speed);
    }

private:
    bool OnLayer() const { return canvas.Get() != nullptr; }
    Transform& Tracked() const;          // the layout's transform on a layer, else its own
    Vec2 PointerInWorld() const;         // x, y under the pointer through the main camera
    Vec2 CameraPosition() const;
    void UpdateDrag();
    bool interactable_ = false;
};

} // namespace Dravik::Source
