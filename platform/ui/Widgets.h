// The interactive widgets: Button (onClick, pressed look), Slider (a value shown by a
// fill rectangle and an optional handle, draggable when interactable) and EventTrigger
// (pointer events bound in code to an Event, or in scene data to a message sent to an
// object). All of them take pointer events through PointerHandler; buttons and sliders
// ignore presses while an OpacityGroup above them is not interactable.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

namespace Dravik {

class Graphic;

class Button : public Component, public PointerHandler {
    DRAVIK_COMPONENT(Button)
public:
    bool interactable = true;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};
    float pressedScale = 0.95f; // multiplies the local scale while held
    Event onClick;              // raised on a click released over the button

    static void Describe(Fields<Button>& f) {
        f.Add("interactable", &Button::interactable).Add("pressedTint", &Button::pressedTint)
            .Add("disabledTint", &Button::disabledTint).Add("pressedScale", &Button::pressedScale);
    }

    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    // Sets the tint of the graphic on this object from the button's state (per frame). The
    // graphic and the opacity groups above are looked up again when the scene's hierarchy
    // changed.
    void UpdateLook();

    uint32_t PointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    void OnDisable() override;

private:
    void Release();
    Graphic* LookGraphic() const;
    bool pressed_ = false;
    float appliedScale_ = 1;
    mutable OpacityChain groups_;
    mutable Graphic* graphic_ = nullptr;
    mutable uint64_t graphicVersion_ = ~uint64_t{0};
};

class Slider : public Component, public PointerHandler {
    DRAVIK_COMPONENT(Slider)
public:
    float minValue = 0, maxValue = 1;
    float value = 0;
    bool interactable = true;
    Ref<RectTransform> fillRect;   // stretched from the left to the value
    Ref<RectTransform> handleRect; // placed at the value (optional)
    Event onValueChanged;

    static void Describe(Fields<Slider>& f) {
        f.Add("minValue", &Slider::minValue).Add("maxValue", &Slider::maxValue).Add("value", &Slider::value)
            .Add("interactable", &Slider::interactable).Add("fillRect", &Slider::fillRect).Add("handleRect", &Slider::handleRect);
    }

    float Value() const { return value; }
    void SetValue(float v);          // clamped to [minValue, maxValue]
    float NormalizedValue() const;   // 0..1
    void UpdateVisuals();            // fill and handle anchors from the value

    uint32_t PointerEvents() const override { return interactable ? (kPointerDown | kBeginDrag | kDrag | kEndDrag) : 0u; }
    void OnPointerDown(const PointerEventData& e) override { SetFromPointer(e.position); }
    void OnDrag(const PointerEventData& e) override { SetFromPointer(e.position); }
    void OnCreate() override { SetValue(value); UpdateVisuals(); }

private:
    void SetFromPointer(Vec2 screen);
};

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

struct EventTriggerEntry {
    EventTriggerType eventType = EventTriggerType::PointerDown;
    Ref<SceneObject> target;  // scene data: the object that gets `message`
    std::string message;      // sent with SendMessage when the event happens
    Event callback;           // code: raised when the event happens
    static void Describe(Fields<EventTriggerEntry>& f) {
        f.Add("eventType", &EventTriggerEntry::eventType).Add("target", &EventTriggerEntry::target)
            .Add("message", &EventTriggerEntry::message);
    }
};

class EventTrigger : public Component, public PointerHandler {
    DRAVIK_COMPONENT(EventTrigger)
public:
    std::vector<EventTriggerEntry> entries;
    static void Describe(Fields<EventTrigger>& f) { f.Add("entries", &EventTrigger::entries); }

    // The event raised for `type`, adding an entry for it if there is none.
    Event& On(EventTriggerType type);
    PointerEventData lastEvent; // the data of the event being raised

    uint32_t PointerEvents() const override;
    void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnBeginDrag(const PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(const PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(const PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }

private:
    void Fire(EventTriggerType type, const PointerEventData& e);
};

// An element that lays itself out when its canvas changes size or is marked dirty:
// all horizontal passes of a canvas run before its vertical ones, parents first.
class LayoutSelfController {
public:
    virtual ~LayoutSelfController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

} // namespace Dravik
DRAVIK_ENUM(Dravik::EventTriggerType, {"PointerDown", Dravik::EventTriggerType::PointerDown},
            {"PointerUp", Dravik::EventTriggerType::PointerUp}, {"PointerClick", Dravik::EventTriggerType::PointerClick},
            {"BeginDrag", Dravik::EventTriggerType::BeginDrag}, {"Drag", Dravik::EventTriggerType::Drag},
            {"EndDrag", Dravik::EventTriggerType::EndDrag})
