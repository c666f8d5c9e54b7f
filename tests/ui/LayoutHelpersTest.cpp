// The two layout helpers on a headless 1080 x 1920 interface: the fitter takes the root
// canvas's size turned a quarter, the grid places its cells on fixed steps every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/LayoutHelpers.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// Fixture with one scene and a canvas at its root. The scene owns all objects, so the pointers and
// references the tests hold are valid only while their objects live in it.
struct Interface : ::testing::Test {
    Scene scene;
    SceneObject* root = nullptr;

    void SetUp() override {
        Input::Reset();
        // Input is shared by the whole process, so the size is set after the reset and before any
        // frame; TearDown resets it again so it does not reach other tests.
        Input::SetScreenSize(1080, 1920);
        root = &scene.CreateObject("UI");
        root->AddComponent<Canvas>();
    }
    void TearDown() override { Input::Reset(); }

    RectTransform& Element(const std::string& name, SceneObject& parent, Vec2 size = {100, 100}) {
        SceneObject& o = scene.CreateObject(name, &parent.GetTransform());
        auto& rect = o.AddComponent<RectTransform>();
        rect.sizeDelta = size;
        return rect;
    }
    // Layout results are read only after a frame has run, because setting a field does not by
    // itself move or resize anything.
    void Frame() { scene.RunFrame(1.0f / 60); }
};

} // namespace

TEST_F(Interface, FitterTakesTheRootCanvasSizeWithItsSidesExchanged) {
    // The tag goes on the object that holds the Canvas; the fitter needs both, as the next test
    // shows.
    root->SetTag(RotationFitter::TagRootCanvas);
    RectTransform& turned = Element("Turned", *root);
    turned.Object().AddComponent<RotationFitter>();
    Frame();
    EXPECT_EQ(turned.SizeDelta(), Vec2(1920, 1080));

    // A taller phone: the layout pass asks again once the canvas changes size.
    Input::SetScreenSize(1080, 2340);
    Frame();
    EXPECT_EQ(turned.SizeDelta(), Vec2(2340, 1080));
}

TEST_F(Interface, FitterWithoutATaggedCanvasLeavesItsElementAlone) {
    // Each object has half of what the fitter looks for: root has a canvas but no tag, this one a
    // tag but no canvas. Had the decoy been taken, the element would read (20, 10).
    SceneObject& decoy = scene.CreateObject("Not a canvas");
    decoy.SetTag(RotationFitter::TagRootCanvas); // tagged, but no canvas on it
    decoy.AddComponent<RectTransform>().sizeDelta = {10, 20};
    RectTransform& turned = Element("Turned", *root, {300, 400});
    auto& fitter = turned.Object().AddComponent<RotationFitter>();
    Frame();
    EXPECT_FALSE(fitter.canvasTransform);
    EXPECT_EQ(turned.SizeDelta(), Vec2(300, 400));
}

TEST_F(Interface, GridPlacesCellsByRowAndColumnAndScalesThem) {
    RectTransform& gridRect = Element("Grid", *root, {600, 0});
    auto& grid = gridRect.Object().AddComponent<MonoSimpleGrid>();
    grid.rowCount = 3;
    grid.cellScale = 2;
    grid.offsetByCellX = 100;
    grid.offsetByCellY = 50;
    grid.offsetTop = 10;
    grid.offsetlLeft = 5;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(&Element("Cell " + std::to_string(i), gridRect.Object(), {80, 40}));
    Frame();

    struct Case {
        int index;
        Vec2 at;
    };
    // Column is index % 3 and row is index / 3; x = (5 + column * 100) * 2 and y = -(10 + row *
    // 50) * 2. Cell 4 is column 1, row 1: x = 105 * 2 = 210, y = -60 * 2 = -120.
    for (Case c :
         {Case{0, {10, -20}}, Case{2, {410, -20}}, Case{3, {10, -120}}, Case{4, {210, -120}}}) {
        SCOPED_TRACE("cell " + std::to_string(c.index));
        RectTransform& cell = *cells[c.index];
        EXPECT_EQ(cell.AnchoredPosition(), c.at);
        // Both anchors sit at the parent's top left corner, which is why rows further down have a
        // more negative y.
        EXPECT_EQ(cell.anchorMin, Vec2(0, 1));
        EXPECT_EQ(cell.anchorMax, Vec2(0, 1));
        EXPECT_EQ(cell.GetTransform().LocalScale(), Vec3(2, 2, 2));
    }
    EXPECT_EQ(gridRect.SizeDelta(), Vec2(600, 0)) << "no dynamic size: the element keeps its own";

    // A cell added later takes its place in the next frame.
    RectTransform& late = Element("Late", gridRect.Object(), {80, 40});
    Frame();
    EXPECT_EQ(late.AnchoredPosition(), Vec2(410, -120));
}

TEST_F(Interface, DynamicGridHeightCountsTheSecondColumnOfEachRow) {
    struct Case {
        int children;
        int rowCount;
        float height;
    };
    // The height grows by 80 (cell height 40 times scale 2) for each child in column 1. Seven
    // children at 3 per row have indices 1 and 4 there, giving 160; an eighth adds index 7, giving
    // 240. One child, or one cell per row, never reaches column 1, so the height is 0.
    for (Case c : {Case{7, 3, 160}, Case{8, 3, 240}, Case{1, 3, 0}, Case{4, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.children) + " children, " + std::to_string(c.rowCount) +
                     " per row");
        RectTransform& gridRect = Element("Grid", *root, {600, 999});
        auto& grid = gridRect.Object().AddComponent<MonoSimpleGrid>();
        grid.dynamicSize = true;
        grid.rowCount = c.rowCount;
        grid.cellScale = 2;
        for (int i = 0; i < c.children; ++i)
            Element("Cell", gridRect.Object(), {80, 40});
        Frame();
        EXPECT_EQ(gridRect.SizeDelta(), Vec2(0, c.height));
        // Removed at once, so the next case starts without this grid and its cells.
        scene.DestroyImmediate(gridRect.Object());
    }
}

TEST_F(Interface, InactiveGridOrBadRowCountLeavesTheCellsAlone) {
    RectTransform& gridRect = Element("Grid", *root);
    auto& grid = gridRect.Object().AddComponent<MonoSimpleGrid>();
    grid.rowCount = 2;
    grid.offsetlLeft = 30;
    RectTransform& cell = Element("Cell", gridRect.Object());
    cell.anchoredPosition = {7, 7};
    Frame();
    ASSERT_EQ(cell.AnchoredPosition(), Vec2(30, 0));

    // Moved off the grid's (30, 0), so that any layout run from here on would show.
    cell.SetAnchoredPosition({7, 7});
    gridRect.Object().SetActive(false);
    grid.wasUpdated = false;
    grid.UpdateView();
    EXPECT_EQ(cell.AnchoredPosition(), Vec2(7, 7));

    // Zero cells per row is bad scene data: one error naming the element, no layout.
    gridRect.Object().SetActive(true);
    // Set before the next frame runs, otherwise the reactivated grid would lay the cell out with 2
    // per row.
    grid.rowCount = 0;
    std::vector<std::string> errors;
    Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    // Two frames with the bad count must still give a single error, so the report is not repeated
    // per frame.
    Frame();
    Frame();
    // The sink refers to the local errors vector, so the old one is put back before an ASSERT can
    // leave the test early.
    Log::SetSink(previous);
    EXPECT_EQ(cell.AnchoredPosition(), Vec2(7, 7));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UI/Grid"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("rowCount"), std::string::npos) << errors[0];
}
