#include "platform/ui/Canvas.h"

#include "platform/core/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace Dravik {

void Canvas::Describe(Fields<Canvas>& f) {
    f.Add("referenceResolution", &Canvas::referenceResolution).Add("scaleMode", &Canvas::scaleMode)
        .Add("sortingOrder", &Canvas::sortingOrder).Add("overrideSorting", &Canvas::overrideSorting);
}

bool Canvas::IsRoot() const {
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (p->Object().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::RootCanvas() {
    Canvas* found = this;
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (auto* c = p->Object().GetComponent<Canvas>()) found = c;
    return found;
}

float Canvas::ScaleFactor() const {
    if (!IsRoot()) return const_cast<Canvas*>(this)->RootCanvas()->ScaleFactor();
    float w = float(Input::ScreenWidth()), h = float(Input::ScreenHeight());
    switch (scaleMode) {
    case CanvasScaleMode::MatchWidth: return referenceResolution.x > 0 && w > 0 ? w / referenceResolution.x : 1.0f;
    case CanvasScaleMode::MatchHeight: return referenceResolution.y > 0 && h > 0 ? h / referenceResolution.y : 1.0f;
    case CanvasScaleMode::ConstantPixelSize: return 1.0f;
    }
    return 1.0f;
}

Vec2 Canvas::Size() const {
    float s = ScaleFactor();
    return {Input::ScreenWidth() / s, Input::ScreenHeight() / s};
}

int Canvas::EffectiveSortingOrder() const {
    if (IsRoot() || overrideSorting) return sortingOrder;
    for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
        if (auto* c = p->Object().GetComponent<Canvas>()) return c->EffectiveSortingOrder();
    return sortingOrder;
}

RectTransform& Canvas::Rect() {
    if (auto* rt = Object().GetComponent<RectTransform>()) return *rt;
    return Object().AddComponent<RectTransform>();
}

void Canvas::OnConstruct() { Rect(); }

void Canvas::OnEnable() {
    layoutDirty_ = true;
    UiSystem::Install(GetScene());
}

void Canvas::OnDisable() {}

} // namespace Dravik
