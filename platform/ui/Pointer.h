// Pointer events of the interface and of 2D world elements, delivered by the UiSystem
// from the primary pointer: pointer down, then (past the drag threshold) begin drag and
// drag every frame it moves, then on release pointer up, click (released over the
// element that was pressed) and end drag. Any component may implement PointerHandler;
// an event goes to the nearest object, from the one under the pointer up through its
// parents, that has an enabled handler wanting it, and to every such handler on it.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace Dravik {

class SceneObject;

enum PointerEventKind : uint32_t {
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerClick = 4,
    kBeginDrag = 8,
    kDrag = 16,
    kEndDrag = 32,
    kAllPointerEvents = 63,
};

struct PointerEventData {
    Vec2 position;       // pixels, origin bottom-left
    Vec2 delta;          // pixels moved since the previous frame
    Vec2 pressPosition;  // where the pointer went down
    bool dragging = false;
    SceneObject* hit = nullptr; // the element under the pointer (may be null)
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // Which events this handler takes (kPointerDown | ...); the others pass to parents.
    virtual uint32_t PointerEvents() const { return kAllPointerEvents; }
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
};

} // namespace Dravik
