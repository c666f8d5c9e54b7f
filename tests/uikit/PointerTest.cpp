/*
 * Drives the UI with simulated pointer frames and checks which objects receive which events, and
 * in what order. Probe components append each event to a log shared by a whole test, so the order
 * across several elements is visible too. Each Frame call gives the pointer's state and screen
 * position, and events follow from the change since the previous frame, so the sequence of calls
 * matters. The tests cover drags, clicks, passing events to parents, overlapping elements, buttons
 * and colliders in the world.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/Widgets.h"

using namespace Dravik;
using Dravik::Testing::UiFixture;

namespace {

// Records the pointer events it gets as "name:event".
struct Probe : Component, PointerHandler {
    DRAVIK_COMPONENT(Probe)
public:
    // The log is borrowed, not owned. The mask limits which events the probe claims; by default it
    // takes them all.
    explicit Probe(std::vector<std::string>* l, uint32_t mask = kAllPointerEvents) : log(l), mask(mask) {}
    std::vector<std::string>* log;
    uint32_t mask;
    void Say(const char* e) { log->push_back(Object().Name() + ":" + e); }
    uint32_t PointerEvents() const override { return mask; }
    void OnPointerDown(const PointerEventData&) override { Say("down"); }
    void OnPointerUp(const PointerEventData&) override { Say("up"); }
    void OnPointerClick(const PointerEventData&) override { Say("click"); }
    void OnBeginDrag(const PointerEventData&) override { Say("begin"); }
    void OnDrag(const PointerEventData& e) override { Say("drag"); lastDelta = e.delta; }
    void OnEndDrag(const PointerEventData&) override { Say("end"); }
    Vec2 lastDelta;
};

using Log = std::vector<std::string>;

} // namespace

using PointerDelivery = UiFixture;

TEST_F(PointerDelivery, EventsComeInOrderAndADragWaitsForTheThreshold) {
    Log log;
    Box("Pad", {540, 960}, {400, 400}).Object().AddComponent<Probe>(&log);
    // One frame with the pointer up comes first, so the next one is a fresh press.
    Frame(false, {540, 960});
    Frame(true, {540, 960});
    EXPECT_EQ(log, (Log{"Pad:down"}));
    Frame(true, {549, 960}); // 9 px: below the 10 px threshold
    EXPECT_EQ(log, (Log{"Pad:down"}));
    // The distance counts from the press point: 12 px from 540, though only 3 px from the previous
    // frame. Crossing the threshold sends the begin and the first drag in the same frame.
    Frame(true, {552, 960});
    EXPECT_EQ(log, (Log{"Pad:down", "Pad:begin", "Pad:drag"}));
    Frame(true, {552, 960}); // no movement, no drag event
    Frame(true, {560, 970});
    EXPECT_EQ(log.back(), "Pad:drag");
    Frame(false, {560, 970});
    // The second drag comes from the move to (560, 970) alone; the still frame added none. The
    // click arrives despite the drag because the release is still over the pad, and the end of the
    // drag comes last.
    EXPECT_EQ(log, (Log{"Pad:down", "Pad:begin", "Pad:drag", "Pad:drag", "Pad:up", "Pad:click", "Pad:end"}));
    log.clear();
    // With the pointer still up nothing changes, so nothing may be sent.
    Frame(false, {560, 970});
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerDelivery, ClickNeedsTheReleaseOverThePressedElement) {
    Log log;
    Box("Pad", {540, 960}, {200, 200}).Object().AddComponent<Probe>(&log, kPointerDown | kPointerUp | kPointerClick);
    Frame(true, {540, 960});
    Frame(false, {540, 960});
    EXPECT_EQ(log, (Log{"Pad:down", "Pad:up", "Pad:click"}));
    log.clear();
    Frame(true, {540, 960});
    Frame(true, {900, 1500}); // it takes no drags: no drag events, still pressed
    // The pad spans 440 to 640 across, so this release is outside it: the pressed element still
    // gets its up, but no click.
    Frame(false, {900, 1500});
    EXPECT_EQ(log, (Log{"Pad:down", "Pad:up"}));
}

// The element under the pointer passes the events it does not take to its parents, and
// a drag taken by a parent ends the child's press.
TEST_F(PointerDelivery, EventsBubbleToTheNearestParentThatTakesThem) {
    Log log;
    Image& panel = Box("Panel", {540, 960}, {800, 800});
    panel.Object().AddComponent<Probe>(&log, kBeginDrag | kDrag | kEndDrag);
    // The item sits at the panel's centre, so the press at (540, 960) lands on it and not on the
    // bare panel.
    Image& item = Box("Item", {0, 0}, {100, 100}, Color::White(), &panel.Object());
    item.Object().AddComponent<Probe>(&log, kPointerDown | kPointerUp | kPointerClick);
    Frame(true, {540, 960});
    Frame(true, {540, 1000});
    Frame(false, {540, 1000});
    // The 40 px move starts a drag the item does not take, so the panel gets it. The item's up
    // comes then, before the first drag event and without a click, and the real release sends the
    // item nothing more.
    EXPECT_EQ(log, (Log{"Item:down", "Panel:begin", "Item:up", "Panel:drag", "Panel:end"}));
}

TEST_F(PointerDelivery, TheTopmostElementWins) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture and get the world as an
        // argument.
        void (*arrange)(Dravik::Testing::UiWorld&, SceneObject& first, SceneObject& second);
        const char* winner;
    };
    const Case cases[] = {
        {"later sibling on top", [](Dravik::Testing::UiWorld&, SceneObject&, SceneObject&) {}, "Second"},
        {"sibling order changed", [](Dravik::Testing::UiWorld&, SceneObject& a, SceneObject&) { a.GetTransform().SetAsLastSibling(); }, "First"},
        {"highlight canvas lifts the first",
         [](Dravik::Testing::UiWorld&, SceneObject& a, SceneObject&) {
             auto& c = a.AddComponent<Canvas>();
             c.overrideSorting = true;
             c.sortingOrder = 1;
         },
         "First"},
        {"a group that lets the pointer through",
         [](Dravik::Testing::UiWorld&, SceneObject&, SceneObject& b) { b.AddComponent<OpacityGroup>().blocksPointer = false; }, "First"},
        {"a faded group still blocks",
         [](Dravik::Testing::UiWorld&, SceneObject&, SceneObject& b) { b.AddComponent<OpacityGroup>().alpha = 0.0f; }, "Second"},
        {"a higher root canvas",
         [](Dravik::Testing::UiWorld& f, SceneObject& a, SceneObject&) {
             SceneObject& top = f.scene.CreateObject("Top");
             top.AddComponent<Canvas>().sortingOrder = 5;
             a.GetTransform().SetParent(&top.GetTransform(), false);
         },
         "First"},
        {"an element that does not catch the pointer",
         [](Dravik::Testing::UiWorld&, SceneObject&, SceneObject& b) { b.GetComponent<Image>()->raycastTarget = false; }, "First"},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps one arrangement's canvases, groups and sibling order
        // from reaching the next.
        Dravik::Testing::UiWorld f;
        Log log;
        SceneObject& a = f.Box("First", {540, 960}, {300, 300}).Object();
        SceneObject& b = f.Box("Second", {540, 960}, {300, 300}).Object();
        a.AddComponent<Probe>(&log);
        b.AddComponent<Probe>(&log);
        c.arrange(f, a, b);
        f.Frame(true, {540, 960});
        EXPECT_EQ(log, (Log{std::string(c.winner) + ":down"})) << c.what;
        // Asks the system directly as well, so the hit test and the event delivery must agree on
        // the winner.
        auto* hit = f.scene.FindExtension<UiSystem>()->Raycast({540, 960});
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->Name(), c.winner) << c.what;
    }
}

TEST_F(PointerDelivery, ButtonClicksOnlyWhenInteractableAndShowsItsPress) {
    Image& img = Box("Start", {540, 400}, {500, 160});
    auto& button = img.Object().AddComponent<Button>();
    int clicks = 0;
    // The handler lambda captures nothing, so it reaches the local count through this static
    // pointer, which has to be set before the first click.
    static int* counter;
    counter = &clicks;
    button.onClick += Delegate::From([] { ++*counter; });
    Frame(true, {540, 400});
    EXPECT_TRUE(button.IsPressed());
    EXPECT_FLOAT_EQ(img.GetTransform().LocalScale().x, 0.95f);
    Frame(false, {540, 400});
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(img.GetTransform().LocalScale().x, 1.0f);

    // The group sits on the canvas object, above the button, so this shows that the setting
    // reaches descendants. The count stays at 1 from the earlier click.
    canvasObject->AddComponent<OpacityGroup>().interactable = false;
    Frame(true, {540, 400});
    Frame(false, {540, 400});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.IsPressed());
}

// A world element picked through the camera's screen-to-world function and dragged with
// physics moves that land on the next physics step.
TEST_F(PointerDelivery, WorldCollidersReceiveEventsThroughTheCamera) {
    Log log;
    SceneObject& piece = scene.CreateObject("Piece");
    // At 100 pixels per unit the piece is centred at pixel (200, 300) with a radius of 50, so a
    // press at (230, 300) is 0.3 units from the centre and hits.
    piece.GetTransform().SetPosition({2, 3, 0});
    piece.AddComponent<CircleCollider2D>().radius = 0.5f;
    piece.AddComponent<Probe>(&log);
    auto& body = piece.AddComponent<RigidBody2D>();
    // 100 pixels per world unit, world origin at the screen's lower-left.
    UiSystem::Install(scene).SetScreenToWorld([](Vec2 s, Vec2& w) { w = s / 100.0f; return true; });
    Frame(true, {230, 300});
    EXPECT_EQ(log, (Log{"Piece:down"}));
    // Added while the piece is held, so the release below happens over a different object from the
    // press. It has no handler of its own, yet still stops the new press from reaching the piece.
    Box("Blocker", {230, 300}, {50, 50}); // interface elements sit above the world
    log.clear();
    Frame(false, {230, 300});
    Frame(true, {230, 300});
    EXPECT_EQ(log, (Log{"Piece:up"})) << "released over the blocker: no click, and no press through it";

    body.MovePosition({5, 6});
    // The position must not change until the physics step has run.
    EXPECT_EQ(body.Position(), (Vec2{2, 3}));
    scene.RunPhysicsStep();
    EXPECT_EQ(body.Position(), (Vec2{5, 6}));
}
