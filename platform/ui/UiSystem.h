// The interface's per-scene runtime, installed by the first canvas, 2D body or collider
// that is enabled (or by UiSystem::Install). Each frame:
//   Input stage: pointer events from the primary pointer (platform/core/Input.h) to the
//     topmost element under it: canvases by sorting order, then hierarchy order (later
//     siblings on top); then 2D world colliders (the last enabled on top) through the
//     screen-to-world function the camera code supplies.
//   Physics stage: pending 2D physics moves land.
//   Draw stage (order -100, before the renderer): layout of self-laying elements on
//     canvases that changed size or were marked dirty, buttons' looks, then this frame's
//     FrameOverlay() (left empty while a null renderer draws the scene: nothing shows it).
// Steady frames allocate nothing: the lists it walks are members, kept across frames.
#pragma once

#include <functional>
#include <vector>

#include "platform/render/Overlay2D.h"
#include "platform/scene/Scene.h"
#include "platform/ui/OverlayBuilder.h"
#include "platform/ui/Pointer.h"

namespace Dravik {

class RectTransform;

class Graphic;
class Canvas;
class RigidBody2D;
class Collider2D;
class PointerHandler;
class LayoutSelfController;
class UiIndex;
class Button;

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
    void DrawList(std::vector<Graphic*>& out) const; // the same into `out` (cleared first)

private:
    struct Layer {
        int sorting = 0;
        std::vector<Graphic*> items;
        std::vector<Button*> buttons; // the button on each item's object, or null
    };
    // One visited object of the canvases' trees, in walk order: what it carries, found
    // once and kept while the scene's structure and the sibling order stay the same.
    struct WalkNode {
        Transform* transform;
        Canvas* canvas;          // the (first) canvas on the object, or null
        Button* button;  // the (first) button on the object, or null
        uint32_t firstGraphic, endGraphic; // into walkGraphics_
        uint32_t firstOrder, endOrder;     // into walkOrders_: its components when noted
    };
    struct HandlerEntry {
        Ref<Component> component;
        PointerHandler* handler;
    };
    struct ControllerEntry {
        Ref<Component> component;
        LayoutSelfController* controller;
    };
    bool Walk(Transform& t, size_t layer, bool isRoot, bool record) const;
    bool WalkCanvases(bool record) const;
    void RecordWalk() const;    // walks the canvases noting what each object carries
    // Walks the canvases with the notes, true when they hold: the hierarchy is as they were
    // made in (so is what each object carries) and the walk meets the same objects in the
    // same order (a switch, a sibling moved or a root canvas switched breaks that).
    bool WalkNoted() const;
    // Notes what `o` carries into `n`: copied from the last record when the object holds
    // the very same components (found by their creation order), else looked up anew.
    void NoteObject(SceneObject& o, WalkNode& n) const;
    void BuildDrawList() const; // the layers, then drawList_ and drawButtons_
    void Send(SceneObject* target, uint32_t kind, const PointerEventData& data);
    // The buttons' looks when no overlay is built: those the drawing walk would meet.
    void UpdateButtonLooksUndrawn();
    Scene& scene_;
    UiIndex& index_;
    // Lists reused each frame (cleared, never given back), so steady frames do not allocate.
    std::vector<RectTransform*> rects_;
    std::vector<RigidBody2D*> bodies_;
    std::vector<Canvas*> canvases_;
    uint64_t rectsVersion_ = Scene::kNoVersion, bodiesVersion_ = Scene::kNoVersion, canvasesVersion_ = Scene::kNoVersion;
    std::vector<Component*> layoutComponents_;
    std::vector<ControllerEntry> controllers_;
    std::vector<HandlerEntry> handlers_;
    int sendDepth_ = 0; // a handler that sends again gets its own list
    mutable std::vector<Graphic*> drawList_;
    mutable std::vector<Button*> drawButtons_;
    mutable std::vector<WalkNode> walkNodes_;
    mutable std::vector<Graphic*> walkGraphics_;
    mutable std::vector<Canvas*> walkRoots_;     // the root canvases the noted walk went through
    mutable std::vector<WalkNode> walkButtons_;  // the noted objects with a button and a graphic
    mutable std::vector<uint64_t> walkOrders_;   // the noted objects' components, by creation order
    // The record before the one being made, and its nodes by transform, to copy from.
    mutable std::vector<WalkNode> lastNodes_;
    mutable std::vector<Graphic*> lastGraphics_;
    mutable std::vector<uint64_t> lastOrders_;
    mutable std::vector<std::pair<const Transform*, uint32_t>> lastByTransform_;
    mutable size_t walkCursor_ = 0;
    mutable uint64_t walkVersion_ = Scene::kNoVersion;   // the structure the notes were last found to hold in
    mutable uint64_t walkHierarchy_ = Scene::kNoVersion; // the hierarchy they were made in
    mutable std::vector<Collider2D*> colliders_;
    mutable std::vector<Canvas*> drawCanvases_;
    mutable uint64_t collidersVersion_ = Scene::kNoVersion, drawCanvasesVersion_ = Scene::kNoVersion;
    mutable std::vector<Layer> layers_; // the first layerCount_ are this walk's
    mutable size_t layerCount_ = 0;
    mutable std::vector<size_t> layerOrder_;
    PolygonList polygons_; // the drawing elements' polygons while the overlay is built
    ScreenToWorld screenToWorld_;
    Ref<SceneObject> pressTarget_, clickTarget_, dragTarget_;
    bool tracking_ = false, dragging_ = false;
    Vec2 pressPosition_, lastPosition_;
};

// The handler object for `kind` from `start` up through its parents, or null.
SceneObject* FindPointerHandler(SceneObject* start, uint32_t kind);

} // namespace Dravik
