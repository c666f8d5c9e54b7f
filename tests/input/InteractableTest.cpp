// Dragging and tapping elements with the finger: a piece of the 2D world seen through an
// orthographic camera (100 pixels per world unit), and a box on an interface layer.
#include <gtest/gtest.h>

#include "input/MonoInteractable.h"
#include "input/UIHelper.h"
#include "platform/camera/Camera.h"
#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// The subscribers are plain functions, so their counters are globals that outlive a test; SetUp
// zeroes them, or one test's events would count in the next.
int clicks = 0, dragStarts = 0, dragEnds = 0;
void CountClick() { ++clicks; }
void CountDragStart() { ++dragStarts; }
void CountDragEnd() { ++dragEnds; }

// The camera stands at (5.4, 9.6) with a half height of 9.6 units: 19.2 units over 1920 pixels is
// 100 pixels per unit, and pixel (0, 0) falls on world (0, 0). A test can therefore turn pixels
// into world units by dividing by 100, until it moves the camera.
struct Drag : ::testing::Test {
    Scene scene;
    Camera* cam = nullptr;

    void SetUp() override {
        // Input is static state shared by all tests, so it is cleared before the screen size is
        // set and cleared again in TearDown.
        Input::Reset();
        Input::SetScreenSize(1080, 1920);
        clicks = dragStarts = dragEnds = 0;
        SceneObject& camObject = scene.CreateObject("Camera");
        camObject.GetTransform().SetPosition({5.4f, 9.6f, -10});
        cam = &camObject.AddComponent<Camera>();
        cam->projection = Projection::Orthographic;
        cam->orthographicSize = 9.6f;
        Camera* c = cam;
        UiSystem::Install(scene).SetScreenToWorld([c](Vec2 s, Vec2& w) {
            // The camera stands at z = -10, so a depth of 10 puts the converted point on the plane
            // z = 0.
            const Vec3 p = c->ScreenToWorldPoint({s.x, s.y, 10});
            w = {p.x, p.y};
            return true;
        });
    }
    void TearDown() override { Input::Reset(); }

    // The circle's radius of 0.5 is 50 pixels on screen: a press must land within that distance of
    // the centre to grab the piece.
    MonoInteractable& Piece(Vec3 at) {
        SceneObject& o = scene.CreateObject("Piece");
        o.GetTransform().SetPosition(at);
        o.AddComponent<CircleCollider2D>().radius = 0.5f;
        return Listen(o.AddComponent<MonoInteractable>());
    }
    // Used for world pieces and layer elements alike, so both report into the same three counters.
    static MonoInteractable& Listen(MonoInteractable& m) {
        m.OnClick.Subscribe(Delegate::From(&CountClick));
        m.OnDragStart.Subscribe(Delegate::From(&CountDragStart));
        m.OnDragEnd.Subscribe(Delegate::From(&CountDragEnd));
        m.SetInteractable(true);
        return m;
    }
    // The pointer is set before the scene runs, so the step of 1/60 s already sees this frame's
    // finger.
    void Frame(bool held, Vec2 position) {
        Input::BeginFrame(PointerFrame{held, position});
        scene.RunFrame(1.0f / 60);
    }
    Vec2 XY(const MonoInteractable& m) const {
        const Vec3 p = m.GetTransform().Position();
        return {p.x, p.y};
    }
};

} // namespace

TEST_F(Drag, TheCameraSeesOneWorldUnitPerHundredPixels) {
    // Worked by hand: (320 - 540) / 100 + 5.4 = 3.2 and (450 - 960) / 100 + 9.6 = 4.5.
    const Vec3 p = cam->ScreenToWorldPoint({320, 450, 10});
    EXPECT_NEAR(p.x, 3.2f, 1e-4);
    EXPECT_NEAR(p.y, 4.5f, 1e-4);
}

TEST_F(Drag, AWorldPieceFollowsThePointerKeepingItsGrabOffset) {
    MonoInteractable& piece = Piece({3, 3, 2});
    Frame(true, {320, 300});  // grabbed 0.2 right of its centre
    Frame(true, {340, 300});  // past the drag threshold: the drag begins here
    ASSERT_TRUE(piece.IsDrag());
    EXPECT_EQ(dragStarts, 1);
    // The offset is taken where the drag begins, not at the press: 340 is 0.4 right of the centre
    // at 300, so a pointer at world 5.4 puts the piece at 5.
    Frame(true, {540, 400});
    EXPECT_NEAR(XY(piece).x, 5, 1e-3);
    EXPECT_NEAR(XY(piece).y, 4, 1e-3);
    EXPECT_FLOAT_EQ(piece.GetTransform().Position().z, 0) << "moved without physics: onto z = 0";
    Frame(true, {540, 400});
    EXPECT_TRUE(piece.PositionChanged()) << "seen in the frame after the move";
    Frame(true, {540, 400});
    EXPECT_FALSE(piece.PositionChanged()) << "still since";
    Frame(false, {540, 400});
    EXPECT_FALSE(piece.IsDrag());
    EXPECT_EQ(dragEnds, 1);
    EXPECT_EQ(clicks, 1) << "a world piece clicks even after a drag when the camera stayed";
}

TEST_F(Drag, WithASpeedLimitAWorldPieceApproachesWithoutOvershooting) {
    MonoInteractable& piece = Piece({3, 3, 0});
    piece.limitSpeed = true;
    piece.speed = 10;
    Frame(true, {300, 300});
    Frame(true, {320, 300});
    // Read once the drag has begun, so that only the step of the next frame is measured.
    const Vec2 start = XY(piece);
    Frame(true, {600, 300});
    EXPECT_NEAR(XY(piece).x - start.x, 10.0f / 60, 1e-3) << "one frame at 10 units per second";
    // From 3 to 5.8 is 2.8 units, about 17 frames at 1/6 unit each; the frames left over would
    // show an overshoot.
    for (int i = 0; i < 30; ++i) Frame(true, {600, 300});
    // Grabbed at the centre, the drag began 0.2 to the right: it keeps that offset.
    EXPECT_NEAR(XY(piece).x, 5.8f, 1e-3) << "arrived and stopped there";
    EXPECT_NEAR(XY(piece).y, 3, 1e-3);
}

TEST_F(Drag, ATapClicksOnlyIfTheCameraMovedLessThanATenth) {
    // The bound is strict: a move of 0.09 still clicks, a move of 0.1 does not.
    const struct {
        float cameraMove;
        int clicks;
    } cases[] = {{0, 1}, {0.09f, 1}, {0.1f, 0}, {-0.5f, 0}};
    // The camera sits at x = 0.5 here, where a step of 0.1 is not lost to rounding.
    MonoInteractable& piece = Piece({-1.9f, 3, 0});
    for (const auto& c : cases) {
        clicks = 0;
        // With the camera at x = 0.5, pixel 300 is world (300 - 540) / 100 + 0.5 = -1.9, the
        // centre of the piece. Each case has to start from here because the one before left the
        // camera moved.
        cam->GetTransform().SetPosition({0.5f, 9.6f, -10});
        Frame(true, {300, 300});
        cam->GetTransform().SetPosition({0.5f + c.cameraMove, 9.6f, -10});
        Frame(false, {300, 300});
        EXPECT_EQ(clicks, c.clicks) << c.cameraMove;
    }
    cam->GetTransform().SetPosition({0.5f, 9.6f, -10});
    clicks = 0;
    piece.SetInteractable(true);
    Frame(true, {300, 300});
    // Turning interaction off also disables the collider, so the collider is switched back on
    // below; otherwise the release would miss the piece and the missing click would prove nothing
    // about the flag.
    piece.SetInteractable(false);
    piece.collider->SetEnabled(true); // still hit, but no longer interactable
    Frame(false, {300, 300});
    EXPECT_EQ(clicks, 0);
}

TEST_F(Drag, APieceThatMayNotMoveStillReportsTheDragStart) {
    MonoInteractable& piece = Piece({3, 3, 0});
    piece.limitSpeed = true;
    // A speed limit of zero is what pins the piece: the start event fires, yet no drag is under
    // way and the piece stays at x = 3.
    piece.speed = 0;
    Frame(true, {300, 300});
    Frame(true, {330, 300});
    EXPECT_EQ(dragStarts, 1);
    EXPECT_FALSE(piece.IsDrag());
    Frame(true, {500, 300});
    EXPECT_NEAR(XY(piece).x, 3, 1e-4);
}

TEST_F(Drag, WritingInteractableFalseStopsADragAtOnce) {
    MonoInteractable& piece = Piece({3, 3, 0});
    Frame(true, {300, 300});
    Frame(true, {330, 300});
    ASSERT_TRUE(piece.IsDrag());
    // No frame runs between this call and the checks, so the drag must end inside the call itself.
    // The finger stays down to the end of the test, which is why no drag end is counted.
    piece.SetInteractable(false);
    EXPECT_FALSE(piece.IsDrag());
    EXPECT_FALSE(piece.collider->Enabled());
    Frame(true, {500, 300});
    EXPECT_NEAR(XY(piece).x, 3, 1e-4);
    EXPECT_EQ(dragEnds, 0) << "the drag end comes from the pointer";
}

TEST_F(Drag, ARotatingPieceTurnsWithThePointerAroundIt) {
    MonoInteractable& piece = Piece({3, 3, 0});
    piece.rotating = true;
    Frame(true, {300, 340});  // above the centre, inside the circle
    // The pointer is now 0.52 above the centre, outside the circle of 0.5; the piece was grabbed
    // the frame before, so the turn still begins, with the pointer straight above.
    Frame(true, {300, 352});
    // Swing the pointer a quarter turn counter-clockwise, to the left of the centre.
    Frame(true, {260, 300});
    // The pointer went from above the centre to its left, so the up axis turns from (0, 1) to (-1,
    // 0).
    const Vec3 up = piece.GetTransform().Up();
    EXPECT_NEAR(up.x, -1, 1e-3);
    EXPECT_NEAR(up.y, 0, 1e-3);
    // As with a move, a turn is reported in the frame after it, hence the extra frame with a still
    // finger.
    Frame(true, {260, 300});
    EXPECT_TRUE(piece.RotationChanged());
}

TEST_F(Drag, ABoxOnALayerKeepsItsGrabOffsetAndClicksOnlyWhenNotDragged) {
    SceneObject& canvasObject = scene.CreateObject("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    SceneObject& box = scene.CreateObject("Box", &canvasObject.GetTransform());
    auto& rect = box.AddComponent<RectTransform>();
    // Anchored to the lower left corner, the box has its centre at pixel (500, 500) and reaches
    // 100 pixels to each side.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = {500, 500};
    rect.sizeDelta = {200, 200};
    box.AddComponent<Image>();
    MonoInteractable& element = Listen(box.AddComponent<MonoInteractable>());
    // Nothing here assigns the canvas: the element has to find the one it is parented to.
    ASSERT_EQ(element.canvas.Get(), &canvas);
    // Only the input advances; the pointer position can be read without running the scene.
    Input::BeginFrame(PointerFrame{false, {123, 456}});
    EXPECT_NEAR(UIHelper::GetScreenSpaceOverlayMousePosition(canvas).x, 123, 1e-3);
    EXPECT_NEAR(UIHelper::GetScreenSpaceOverlayMousePosition(canvas).y, 456, 1e-3);

    Frame(true, {540, 500});
    Frame(true, {560, 500});
    ASSERT_TRUE(element.IsDrag());
    // The drag began 60 pixels right of the centre and level with it, so a pointer at (760, 800)
    // puts the box at (700, 800).
    Frame(true, {760, 800});
    EXPECT_NEAR(rect.Position().x, 700, 1e-2);
    EXPECT_NEAR(rect.Position().y, 800, 1e-2);
    Frame(false, {760, 800});
    EXPECT_EQ(clicks, 0) << "a dragged layer element does not click";
    // The box now lies at (700, 800), so this press and release in place is a plain tap on its
    // centre.
    Frame(true, {700, 800});
    Frame(false, {700, 800});
    EXPECT_EQ(clicks, 1);

    element.limitSpeed = true;
    element.speed = 120; // layer units (pixels) per second
    Frame(true, {700, 800});
    Frame(true, {720, 800});
    // The drag began 20 pixels right of the centre, so the box heads for 880, but 120 / 60 allows
    // only 2 pixels in this frame.
    Frame(true, {900, 800});
    EXPECT_NEAR(rect.Position().x, 702, 1e-2) << "2 pixels in a frame";
}
