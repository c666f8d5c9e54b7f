/*
 * Checks how rectangles are laid out on a scaled canvas and converted between screen pixels and
 * local units. The early tests set the screen size, anchors and pivots and compare the results
 * with tables worked out by hand. The later ones run frames, because layout callbacks, writes to
 * the Transform and slider input take effect through them. All tests share the fixture's canvas,
 * whose reference size is 1080 x 1920.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/Widgets.h"

using namespace Dravik;
using Dravik::Testing::UiFixture;

using Rects = UiFixture;

TEST_F(Rects, CanvasScalesItsReferenceWidthToTheScreen) {
    // The expected size is in canvas units: the screen size divided by the scale.
    struct Case { int w, h; CanvasScaleMode mode; float scale; Vec2 size; };
    const Case cases[] = {
        {1080, 1920, CanvasScaleMode::MatchWidth, 1.0f, {1080, 1920}},
        {540, 960, CanvasScaleMode::MatchWidth, 0.5f, {1080, 1920}},
        {1080, 2340, CanvasScaleMode::MatchWidth, 1.0f, {1080, 2340}}, // a taller phone gets more height
        {720, 1920, CanvasScaleMode::MatchHeight, 1.0f, {720, 1920}},
        // The whole reference area fits: the tighter side decides.
        {540, 960, CanvasScaleMode::FitReference, 0.5f, {1080, 1920}},
        {540, 1260, CanvasScaleMode::FitReference, 0.5f, {1080, 2520}}, // 9:21 gets more height
        {800, 600, CanvasScaleMode::FitReference, 0.3125f, {2560, 1920}}, // landscape gets more width
        {800, 600, CanvasScaleMode::ConstantPixelSize, 1.0f, {800, 600}},
    };
    for (const Case& c : cases) {
        Input::SetScreenSize(c.w, c.h);
        canvas->scaleMode = c.mode;
        EXPECT_FLOAT_EQ(canvas->ScaleFactor(), c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(canvas->Rect().GetRect().Size(), c.size) << c.w << "x" << c.h;
        // Position is in screen pixels, not canvas units: (270, 480) on a 540 x 960 screen.
        EXPECT_EQ(canvas->Rect().Position(), (Vec2{c.w / 2.0f, c.h / 2.0f}));
    }
}

TEST_F(Rects, ScreenPointsBecomeLocalPointsWithAnchorsAndPivots) {
    Input::SetScreenSize(540, 960); // half the reference: one canvas unit is half a pixel
    // Screen points are in pixels; local points and rect are in canvas units measured from the
    // pivot.
    struct Case { const char* what; Vec2 anchorMin, anchorMax, pivot, anchored, size; Vec2 screen, local; Rect rect; };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {270, 480}, {0, 0}, {-100, -50, 200, 100}},
        {"corner pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100}, {320, 505}, {100, 50}, {0, 0, 200, 100}},
        {"top-left anchor", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 100}, {5, 950}, {0, 0}, {0, -100, 200, 100}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-80, -40}, {20, 480}, {-500, 0}, {-500, -940, 1000, 1880}},
        {"bottom-right", {1, 0}, {1, 0}, {1, 0}, {-40, 60}, {100, 100}, {520, 30}, {0, 0}, {-100, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        RectTransform& rt = Element(c.what, {}, {});
        rt.anchorMin = c.anchorMin, rt.anchorMax = c.anchorMax, rt.pivot = c.pivot;
        rt.anchoredPosition = c.anchored, rt.sizeDelta = c.size;
        Vec2 local;
        ASSERT_TRUE(rt.ScreenPointToLocalPoint(c.screen, local)) << c.what;
        EXPECT_NEAR(local.x, c.local.x, 1e-3) << c.what;
        EXPECT_NEAR(local.y, c.local.y, 1e-3) << c.what;
        Rect r = rt.GetRect();
        EXPECT_EQ(r.Min(), c.rect.Min()) << c.what;
        EXPECT_EQ(r.Size(), c.rect.Size()) << c.what;
        // Converting back must return the starting pixel, so the two functions stay inverses of
        // each other.
        EXPECT_EQ(rt.LocalToScreenPoint(local), c.screen) << c.what;
    }
}

TEST_F(Rects, ScaledAndTurnedChildrenAndAZeroScale) {
    RectTransform& parent = Element("Parent", {540, 960}, {400, 400});
    parent.GetTransform().SetLocalScale({2, 2, 1});
    RectTransform& child = Element("Child", {50, 0}, {20, 20}, &parent.Object());
    child.GetTransform().SetLocalEulerAngles({0, 0, 90});
    // The parent's scale doubles the child's offset: 540 + 50 * 2 = 640.
    EXPECT_EQ(child.Position(), (Vec2{640, 960}));
    Vec2 local;
    // 20 pixels above the child's pivot is 10 of its units, because the parent's scale of 2
    // applies to it as well.
    ASSERT_TRUE(child.ScreenPointToLocalPoint({640, 980}, local));
    EXPECT_NEAR(local.x, 10, 1e-3); // turned a quarter: screen up is the child's +x
    EXPECT_NEAR(local.y, 0, 1e-3);
    // A zero scale squashes the child to a point and cannot be inverted, so the conversion must
    // report failure and no point may count as inside.
    parent.GetTransform().SetLocalScale({0, 0, 1});
    EXPECT_FALSE(child.ScreenPointToLocalPoint({640, 980}, local));
    EXPECT_FALSE(child.ContainsScreenPoint({540, 960}));
}

// The Transform and the rectangle agree whichever of them is written.
TEST_F(Rects, PositionWritesGoThroughEitherTheTransformOrTheRectangle) {
    RectTransform& rt = Element("Knob", {100, 100}, {50, 50});
    Frame(false, {}); // the layout has written the Transform
    EXPECT_EQ(rt.GetTransform().Position().XY(), (Vec2{100, 100}));
    rt.GetTransform().SetPosition({300, 400, 0}); // the game moves the scene object to the finger
    // The rectangle has to pick up the Transform's new position at once, with no frame in between.
    EXPECT_EQ(rt.AnchoredPosition(), (Vec2{300, 400}));
    rt.SetPosition({310, 420});
    EXPECT_EQ(rt.GetTransform().Position().XY(), (Vec2{310, 420}));
    rt.SetAnchoredPosition({0, 0});
    EXPECT_EQ(rt.Position(), (Vec2{0, 0}));
}

namespace {
// Logs each layout call and resizes itself to the root canvas with width and height swapped, so
// the test can tell from its size that the callback ran and which canvas size it saw.
struct Fitter : Component, LayoutSelfController {
    DRAVIK_COMPONENT(Fitter)
public:
    std::vector<std::string>* log;
    explicit Fitter(std::vector<std::string>* l) : log(l) {}
    void SetLayoutHorizontal() override { log->push_back(Object().Name() + ":h"); }
    void SetLayoutVertical() override {
        log->push_back(Object().Name() + ":v");
        auto* root = Object().GetComponent<RectTransform>()->RootCanvas();
        Vec2 size = root->Size();
        // This resize happens during layout and must not ask for another pass; the test expects
        // the next frame to log nothing.
        Object().GetComponent<RectTransform>()->SetSizeDelta({size.y, size.x});
    }
};
} // namespace

TEST_F(Rects, SelfLayingElementsRunWhenTheCanvasResizesOrIsMarkedDirty) {
    std::vector<std::string> log;
    RectTransform& a = Element("A", {540, 960}, {10, 10});
    a.Object().AddComponent<Fitter>(&log);
    Element("B", {0, 0}, {10, 10}, &a.Object()).Object().AddComponent<Fitter>(&log);
    Frame(false, {});
    // The horizontal pass covers the whole tree, parent before child, before the vertical pass
    // starts.
    EXPECT_EQ(log, (std::vector<std::string>{"A:h", "B:h", "A:v", "B:v"}));
    EXPECT_EQ(a.SizeDelta(), (Vec2{1920, 1080}));
    log.clear();
    Frame(false, {});
    EXPECT_TRUE(log.empty());
    Input::SetScreenSize(1080, 2160);
    Frame(false, {});
    // Two elements with two calls each. The wider side of the canvas stays 1080 and its height
    // grows to 2160, which the swap turns into A's width.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(a.SizeDelta(), (Vec2{2160, 1080}));
    log.clear();
    // The canvas keeps its size here, so only the mark can cause the four calls.
    canvas->MarkLayoutDirty();
    Frame(false, {});
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(Rects, SliderPlacesItsFillAndHandleAndFollowsThePointer) {
    RectTransform& area = Element("Slider", {540, 960}, {800, 40});
    auto& slider = area.Object().AddComponent<Slider>();
    // The image gives the slider a surface for the pointer to hit.
    area.Object().AddComponent<Image>();
    RectTransform& fill = Element("Fill", {0, 0}, {0, 0}, &area.Object());
    RectTransform& handle = Element("Handle", {0, 0}, {40, 40}, &area.Object());
    slider.fillRect = &fill;
    slider.handleRect = &handle;
    slider.minValue = 10, slider.maxValue = 20;
    // The value becomes a share of the range, (12.5 - 10) / (20 - 10) = 0.25, which is written to
    // the anchors of the fill and the handle.
    slider.SetValue(12.5f);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle.anchorMin.x, 0.25f);
    // Values outside the range are clamped, here to the maximum of 20.
    slider.SetValue(99);
    EXPECT_FLOAT_EQ(slider.Value(), 20);
    Frame(true, {340, 960}); // a quarter across the 800-wide area that starts at x 140
    EXPECT_FLOAT_EQ(slider.Value(), 12.5f);
    // The area ends at x 940, but the press began on the slider, so it keeps following the pointer
    // outside and stays at its maximum.
    Frame(true, {1200, 960});
    Frame(true, {1210, 960});
    EXPECT_FLOAT_EQ(slider.Value(), 20);
}
