/*
 * Works out a canvas's place among nested canvases, and from that its scale, size and sorting
 * order. Resolve caches the nearest and topmost canvases above; the queries reach those pointers
 * through IsRoot or RootCanvas, which refresh them first. The window size is read on every call,
 * so a resize needs no invalidation.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiIndex.h"
#include "platform/ui/UiSystem.h"

namespace Dravik {

void Canvas::Describe(Fields<Canvas>& f) {
    f.Add("referenceResolution", &Canvas::referenceResolution).Add("scaleMode", &Canvas::scaleMode)
        .Add("sortingOrder", &Canvas::sortingOrder).Add("overrideSorting", &Canvas::overrideSorting);
}

void Canvas::Resolve() const {
    uint64_t version = GetScene().HierarchyVersion();
    // The walk is repeated only after the hierarchy version changes; the initial all-ones value
    // stands for never resolved.
    if (version == resolvedVersion_) return;
    resolvedVersion_ = version;
    parentCanvas_ = nullptr;
    rootCanvas_ = const_cast<Canvas*>(this);
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (auto* c = p->Object().GetComponent<Canvas>()) {
            // Going upward, the first canvas found is the nearest, and the last one to overwrite
            // rootCanvas_ is the topmost.
            if (!parentCanvas_) parentCanvas_ = c;
            rootCanvas_ = c;
        }
}

bool Canvas::IsRoot() const {
    Resolve();
    return !parentCanvas_;
}

Canvas* Canvas::RootCanvas() {
    Resolve();
    return rootCanvas_;
}

float Canvas::ScaleFactor() const {
    if (!IsRoot()) return rootCanvas_->ScaleFactor();
    float w = float(Input::ScreenWidth()), h = float(Input::ScreenHeight());
    switch (scaleMode) {
    case CanvasScaleMode::MatchWidth: return referenceResolution.x > 0 && w > 0 ? w / referenceResolution.x : 1.0f;
    case CanvasScaleMode::MatchHeight: return referenceResolution.y > 0 && h > 0 ? h / referenceResolution.y : 1.0f;
    case CanvasScaleMode::FitReference:
        // A 1920 x 1080 window with a 1080 x 1920 reference gives min(1.78, 0.5625) = 0.5625.
        // Sizes that are not positive fall back to 1, which keeps the division in Size valid.
        if (referenceResolution.x > 0 && referenceResolution.y > 0 && w > 0 && h > 0)
            return std::min(w / referenceResolution.x, h / referenceResolution.y);
        return 1.0f;
    case CanvasScaleMode::ConstantPixelSize: return 1.0f;
    }
    return 1.0f;
}

Vec2 Canvas::Size() const {
    float s = ScaleFactor();
    return {Input::ScreenWidth() / s, Input::ScreenHeight() / s};
}

int Canvas::EffectiveSortingOrder() const {
    // A nested canvas without its own sorting asks upward until it meets an override or the root.
    if (IsRoot() || overrideSorting) return sortingOrder;
    return parentCanvas_->EffectiveSortingOrder();
}

RectTransform& Canvas::Rect() {
    if (auto* rt = Object().GetComponent<RectTransform>()) return *rt;
    return Object().AddComponent<RectTransform>();
}

void Canvas::OnConstruct() {
    UiIndex::Of(GetScene()).canvases.Add(*this);
    Rect();
}

void Canvas::OnDestroy() {
    if (auto* index = GetScene().FindExtension<UiIndex>()) index->canvases.Remove(*this);
}

void Canvas::OnEnable() {
    layoutDirty_ = true;
    UiSystem::Install(GetScene());
}

void Canvas::OnDisable() {}

} // namespace Dravik
