// Two small layout components for interface elements the engine's layout does not
// place. RotationFitter sizes its element to the root canvas with width and height
// exchanged (what an element turned a quarter turn needs to cover the screen).
// MonoSimpleGrid places its children on a grid of fixed steps every frame and can make
// its own height follow the rows.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

namespace Dravik::Source {

class RotationFitter : public Component, public LayoutSelfController {
    DRAVIK_COMPONENT(RotationFitter)
public:
    static inline const std::string TagRootCanvas = "Root Canvas";

    Ref<RectTransform> canvasTransform; // found when created; none leaves the element alone

    void UpdateView();
    void SetLayoutHorizontal() override { UpdateView(); }
    void SetLayoutVertical() override { UpdateView(); }

    void OnCreate() override;
    void OnEnable() override { UpdateView(); }
};

class MonoSimpleGrid : public Component {
    DRAVIK_COMPONENT(MonoSimpleGrid)
public:
    bool dynamicSize = false; // the element's height follows the content
    float cellScale = 1;      // scale of every cell; multiplies every offset too
    int cellCount = 0;
    int rowCount = 0;        // cells in one row; at least 1
    float offsetByCellX = 0; // canvas units between two columns, before scaling
    float offsetByCellY = 0; // canvas units between two rows, before scaling
    float offsetTop = 0;
    float offsetlLeft = 0;
    bool wasUpdated = false; // laid out this frame
    bool prevGOState = false;
    Ref<RectTransform> localRect;

    void UpdateView();
    void OnFrame() override;

    static void Describe(Fields<MonoSimpleGrid>& f) {
        f.Add("dynamicSize", &MonoSimpleGrid::dynamicSize)
            .Add("cellScale", &MonoSimpleGrid::cellScale)
            .Add("cellCount", &MonoSimpleGrid::cellCount)
            .Add("rowCount", &MonoSimpleGrid::rowCount)
            .Add("offsetByCellX", &MonoSimpleGrid::offsetByCellX)
            .Add("offsetByCellY", &MonoSimpleGrid::offsetByCellY)
            .Add("offsetTop", &MonoSimpleGrid::offsetTop)
            .Add("offsetlLeft", &MonoSimpleGrid::offsetlLeft);
    }

private:
    bool reportedBadRowCount_ = false;
};

} // namespace Dravik::Source
