// A screen-space overlay: the root of a tree of interface elements, drawn above the 3D
// scene. A root canvas scales its reference resolution (1080 x 1920, the game's portrait
// 9:16) to the window: MatchWidth (the default) makes the reference width fill the window
// width, so the canvas height follows the window's aspect; MatchHeight does the same for
// the height; FitReference takes the smaller of the two, so the whole reference area is
// on screen whatever the window's shape (a tall phone gets more height, a landscape
// window more width); ConstantPixelSize uses one unit per pixel. A canvas on a child element with
// overrideSorting draws that element and its children at its own sorting order (above the
// rest for a higher one): the game highlights an element by adding and removing one.
// Drawing and pointer order: sorting order, then hierarchy order (later siblings on top).
#pragma once

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class RectTransform;

enum class CanvasScaleMode { MatchWidth, MatchHeight, FitReference, ConstantPixelSize };

class Canvas : public Component {
    DRAVIK_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1080, 1920};
    CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidth;
    int sortingOrder = 0;
    bool overrideSorting = false; // for a nested canvas: sort on its own

    static void Describe(Fields<Canvas>& f);

    bool IsRoot() const; // no canvas above it
    Canvas* RootCanvas();
    // Screen pixels per canvas unit (root canvases; nested ones answer their root's).
    float ScaleFactor() const;
    // The root canvas's size in canvas units: the screen divided by the scale factor.
    Vec2 Size() const;
    // The sorting order that this canvas's elements draw with.
    int EffectiveSortingOrder() const;
    RectTransform& Rect();

    // Asks for a layout pass on this canvas's self-laying elements before the next draw.
    void MarkLayoutDirty() { layoutDirty_ = true; }

    void OnConstruct() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class UiSystem;
    void Resolve() const; // the canvases above, looked up again when the scene's hierarchy changed
    bool layoutDirty_ = true;
    Vec2 laidOutSize_;
    mutable uint64_t resolvedVersion_ = ~uint64_t{0};
    mutable Canvas* parentCanvas_ = nullptr; // the nearest canvas above, or null for a root
    mutable Canvas* rootCanvas_ = nullptr;   // the topmost canvas above, or this one
};

} // namespace Dravik
DRAVIK_ENUM(Dravik::CanvasScaleMode, {"MatchWidth", Dravik::CanvasScaleMode::MatchWidth},
            {"MatchHeight", Dravik::CanvasScaleMode::MatchHeight},
            {"FitReference", Dravik::CanvasScaleMode::FitReference},
            {"ConstantPixelSize", Dravik::CanvasScaleMode::ConstantPixelSize})
