// The interface's per-scene runtime, installed by the first canvas, 2D body or collider
// that is enabled (or by UiSystem::Install). Each frame:
//   Input stage: pointer events from the primary pointer (platform/core/Input.h) to the
//     topmost element under it: canvases by sorting order, then hierarchy order (later
//     siblings on top); then 2D world colliders (the last enabled on top) through the
//     screen-to-world function the camera code supplies.
//   Physics stage: pending 2D physics moves land.
//   Draw stage (order -100, before the renderer): layout of self-laying elements on
//     canvases that changed size or were marked dirty, then this frame's FrameOverlay().
#pragma once

#include <functional>
#include <vector>

#include "platform/render/Overlay2D.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Pointer.h"

namespace Dravik {

class RectTransform;

class Graphic;
class Canvas;

class UiSystem : public SceneSystem, public SceneExtension {
public:
    explicit UiSystem(Scene& scene);
    static UiSystem& Install(Scene& scene) { return scene.Extension<UiSystem>(); }
    static constexpr int kDrawOrder = -100;

    float dragThreshold = 10; // pixels the pointer moves before a drag begins

    // Screen pixels -> world x, y on the plane of 2D elements; false when it has none.
    using ScreenToWorld = std::function<bool(Vec2 screen, Vec2& world)>;
    void SetScreenToWorld(ScreenToWorld fn) { screenToWorld_ = std::move(fn); }

    void RunStage(SystemStage stage, float dt) override;

    void DeliverPointer();           // one frame of pointer events
    void RunLayout();                // self-laying elements of dirty canvases
    // Writes every rectangle's pivot into its Transform (and adopts Transform writes).
    void SyncTransforms();
    void BuildOverlay(Overlay2D& out);
    // The topmost element catching the pointer at `screen`, else the topmost 2D world
    // collider there, else null.
    SceneObject* Raycast(Vec2 screen) const;
    // Every drawing element in drawing order (the first is drawn first).
    std::vector<Graphic*> DrawList() const;

private:
    void Send(SceneObject* target, uint32_t kind, const PointerEventData& data);
    Scene& scene_;
    std::vector<RectTransform*> rects_; // SyncTransforms' list, reused each frame
    ScreenToWorld screenToWorld_;
    Ref<SceneObject> pressTarget_, clickTarget_, dragTarget_;
    bool tracking_ = false, dragging_ = false;
    Vec2 pressPosition_, lastPosition_;
};

// The handler object for `kind` from `start` up through its parents, or null.
SceneObject* FindPointerHandler(SceneObject* start, uint32_t kind);

} // namespace Dravik
