/*
 * Turns pointer events into button clicks, slider values and trigger callbacks. A button's press
 * shrinks its object and tints its graphic; release or disabling undoes the shrink. Slider presses
 * and drags are mapped to a value, and every change goes through SetValue, which moves the anchors
 * before telling listeners. Trigger entries are matched by event type, and several may share one
 * type.
 */
#include "platform/ui/Widgets.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/OpacityGroup.h"

namespace Dravik {

// ---------------------------------------------------------------- Button

bool Button::IsInteractable() const { return interactable && groups_.Interactable(Object()); }

// A null result is cached too, so a button without a graphic searches again only when the
// hierarchy version changes.
Graphic* Button::LookGraphic() const {
    uint64_t version = GetScene().HierarchyVersion();
    if (version != graphicVersion_) {
        graphicVersion_ = version;
        graphic_ = Object().GetComponent<Graphic>();
    }
    return graphic_;
}

void Button::UpdateLook() {
    if (auto* g = LookGraphic())
        g->SetTint(!IsInteractable() ? disabledTint : pressed_ ? pressedTint : Color::White());
}

void Button::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable() || pressed_) return;
    pressed_ = true;
    // Remembered so Release divides by the same factor even if pressedScale changes while held: 2
    // becomes 1.9 at 0.95, then 2 again. The fallback to 1 keeps that divisor above zero.
    appliedScale_ = pressedScale > 0 ? pressedScale : 1;
    Vec3 s = GetTransform().LocalScale();
    GetTransform().SetLocalScale({s.x * appliedScale_, s.y * appliedScale_, s.z});
    UpdateLook();
}

void Button::Release() {
    if (!pressed_) return;
    pressed_ = false;
    Vec3 s = GetTransform().LocalScale();
    GetTransform().SetLocalScale({s.x / appliedScale_, s.y / appliedScale_, s.z});
    UpdateLook();
}

void Button::OnPointerUp(const PointerEventData&) { Release(); }

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Raise();
}

// Without this, a button disabled while held would keep its shrunken scale.
void Button::OnDisable() { Release(); }

// ---------------------------------------------------------------- Slider

float Slider::NormalizedValue() const {
    // Range 2 to 10 with value 4 gives 0.25; an empty or inverted range gives 0 instead of
    // dividing by zero.
    return maxValue > minValue ? Clamp01((value - minValue) / (maxValue - minValue)) : 0.0f;
}

void Slider::SetValue(float v) {
    float clamped = maxValue >= minValue ? Clamp(v, minValue, maxValue) : minValue;
    bool changed = clamped != value;
    value = clamped;
    UpdateVisuals();
    if (changed) onValueChanged.Raise();
}

void Slider::UpdateVisuals() {
    float n = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = n;
    }
    if (RectTransform* handle = handleRect.Get()) handle->anchorMin.x = handle->anchorMax.x = n;
}

void Slider::SetFromPointer(Vec2 screen) {
    if (!interactable || !OpacityGroup::InteractableOf(Object())) return;
    // Measured across the fill's parent (the fill area), or the slider itself.
    RectTransform* area = fillRect ? fillRect->ParentRect() : Object().GetComponent<RectTransform>();
    if (!area) return;
    Vec2 local;
    if (!area->ScreenPointToLocalPoint(screen, local)) return;
    Rect r = area->GetRect();
    if (r.width <= 0) return;
    // With r.x = -100, width 200 and local.x = -50 the fraction is 0.25, so a 0 to 10 range yields
    // 2.5.
    SetValue(minValue + (maxValue - minValue) * Clamp01((local.x - r.x) / r.width));
}

// ---------------------------------------------------------------- EventTrigger

Event& EventTrigger::On(EventTriggerType type) {
    for (auto& e : entries)
        if (e.eventType == type) return e.callback;
    // Growing the vector can move the entries, so references returned earlier may no longer be
    // valid.
    entries.push_back({});
    entries.back().eventType = type;
    return entries.back().callback;
}

uint32_t EventTrigger::PointerEvents() const {
    uint32_t mask = 0;
    // The enum's order must match the kPointerDown-style bits: PointerDown (0) and Drag (4) give 1
    // + 16 = 17.
    for (const auto& e : entries) mask |= 1u << static_cast<int>(e.eventType);
    return mask;
}

void EventTrigger::Fire(EventTriggerType type, const PointerEventData& e) {
    lastEvent = e;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].eventType != type) continue;
        entries[i].callback.Raise();
        // The size is checked again because the callback may have changed entries.
        if (i < entries.size() && entries[i].target && !entries[i].message.empty())
            entries[i].target->SendMessage(entries[i].message);
    }
}

} // namespace Dravik
