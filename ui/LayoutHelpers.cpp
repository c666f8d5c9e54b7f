/*
 * Both components write their results straight into RectTransforms. The fitter looks up the tagged
 * root canvas on creation and applies its swapped size on creation, enabling and layout calls. The
 * grid clears wasUpdated in OnFrame, so a finished layout is not repeated until the next frame.
 */
#include "ui/LayoutHelpers.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "services/Functions.h"

namespace Dravik::Source {

void RotationFitter::OnCreate() {
    canvasTransform = nullptr;
    if (SceneObject* root = GetScene().FindWithTag(TagRootCanvas))
        if (root->GetComponent<Canvas>()) canvasTransform = root->GetComponent<RectTransform>();
    UpdateView();
}

void RotationFitter::UpdateView() {
    if (!canvasTransform) return;
    auto* own = Object().GetComponent<RectTransform>();
    if (!own) return;
    const Vec2 canvas = canvasTransform->GetRect().Size(); // a root canvas: its size delta
    // A 1080 x 1920 canvas gives 1920 x 1080.
    own->SetSizeDelta({canvas.y, canvas.x});
}

void MonoSimpleGrid::OnFrame() {
    wasUpdated = false;
    localRect = Object().GetComponent<RectTransform>();
    UpdateView();
}

void MonoSimpleGrid::UpdateView() {
    if (wasUpdated || !Object().ActiveInHierarchy()) return;
    if (rowCount < 1) {
        // Bad scene data: say so once and leave the children where they are.
        if (!reportedBadRowCount_)
            Log::Error("MonoSimpleGrid on " + Functions::GetFullName(Object()) + ": rowCount is " +
                       std::to_string(rowCount) + ", expected at least 1");
        reportedBadRowCount_ = true;
        return;
    }
    float sum = 0;
    int i = 0;
    for (Transform* child : GetTransform().Children()) {
        auto* rect = child->Object().GetComponent<RectTransform>();
        // Counted before the check below, so a child without a RectTransform still takes up a
        // cell.
        const int index = i++;
        if (!rect) continue;
        // Anchored to the parent's top left corner, which is why rows move down with negative y.
        rect->SetAnchors({0, 1}, {0, 1});
        const int column = index % rowCount;
        // With rowCount 3, index 7 lands in column 1, row 2: the cast drops the fraction of 2.33.
        const int row = static_cast<int>(static_cast<float>(index) / static_cast<float>(rowCount));
        rect->SetAnchoredPosition(
            {offsetlLeft * cellScale + offsetByCellX * cellScale * static_cast<float>(column),
             -(cellScale * offsetTop) - cellScale * offsetByCellY * static_cast<float>(row)});
        child->SetLocalScale({cellScale, cellScale, cellScale});
        if (dynamicSize && column == 1) sum += rect->SizeDelta().y * cellScale;
    }
    if (dynamicSize && localRect) localRect->SetSizeDelta({0, sum});
    wasUpdated = true;
}

} // namespace Dravik::Source
