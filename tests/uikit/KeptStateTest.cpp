// What the interface keeps between frames (the rectangles' parents and canvases, the
// drawing order, the lists of elements) follows changes made after it was first worked
// out: every case lays the interface out once, changes the scene, then looks again.
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace Dravik;
using Dravik::Testing::UiWorld;

namespace {

struct Tap : Component, PointerHandler {
    DRAVIK_COMPONENT(Tap)
public:
    explicit Tap(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    uint32_t PointerEvents() const override { return kPointerDown; }
    void OnPointerDown(const PointerEventData&) override { log->push_back(Object().Name()); }
};

using Log = std::vector<std::string>;

} // namespace

TEST(KeptState, TheTopmostElementFollowsChangesAfterTheFirstFrames) {
    struct Case {
        const char* what;
        std::function<void(UiWorld&, SceneObject& first, SceneObject& second)> change;
        const char* winner;
    };
    const Case cases[] = {
        {"nothing changed", [](UiWorld&, SceneObject&, SceneObject&) {}, "Second"},
        {"the first moved last among its siblings", [](UiWorld&, SceneObject& a, SceneObject&) { a.GetTransform().SetAsLastSibling(); }, "First"},
        {"a highlight canvas added to the first",
         [](UiWorld&, SceneObject& a, SceneObject&) {
             auto& c = a.AddComponent<Canvas>();
             c.overrideSorting = true;
             c.sortingOrder = 1;
         },
         "First"},
        {"the highlight canvas switched off again",
         [](UiWorld& f, SceneObject& a, SceneObject&) {
             auto& c = a.AddComponent<Canvas>();
             c.overrideSorting = true;
             c.sortingOrder = 1;
             f.Frame(false, {});
             c.SetEnabled(false);
         },
         "Second"},
        {"the highlight canvas stops sorting on its own",
         [](UiWorld& f, SceneObject& a, SceneObject&) {
             auto& c = a.AddComponent<Canvas>();
             c.overrideSorting = true;
             c.sortingOrder = 1;
             f.Frame(false, {});
             c.overrideSorting = false;
         },
         "Second"},
        {"the second's image switched off", [](UiWorld&, SceneObject&, SceneObject& b) { b.GetComponent<Image>()->SetEnabled(false); }, "First"},
        {"the second's image switched off and on again",
         [](UiWorld& f, SceneObject&, SceneObject& b) {
             b.GetComponent<Image>()->SetEnabled(false);
             f.Frame(false, {});
             b.GetComponent<Image>()->SetEnabled(true);
         },
         "Second"},
        {"the second switched off", [](UiWorld&, SceneObject&, SceneObject& b) { b.SetActive(false); }, "First"},
        {"the canvas switched off and on again with the first moved meanwhile",
         [](UiWorld& f, SceneObject& a, SceneObject&) {
             f.canvas->SetEnabled(false);
             f.Frame(false, {});
             a.GetTransform().SetAsLastSibling();
             f.canvas->SetEnabled(true);
         },
         "First"},
        {"the second's image destroyed",
         [](UiWorld& f, SceneObject&, SceneObject& b) { f.scene.DestroyImmediate(*b.GetComponent<Image>()); }, "First"},
        {"an image added to a later sibling",
         [](UiWorld& f, SceneObject&, SceneObject&) {
             RectTransform& rt = f.Element("Third", {540, 960}, {300, 300});
             f.Frame(false, {});
             rt.Object().AddComponent<Image>();
         },
         "Third"},
    };
    for (const Case& c : cases) {
        UiWorld f;
        Log log;
        SceneObject& a = f.Box("First", {540, 960}, {300, 300}).Object();
        SceneObject& b = f.Box("Second", {540, 960}, {300, 300}).Object();
        a.AddComponent<Tap>(&log);
        b.AddComponent<Tap>(&log);
        f.Frame(false, {});
        f.Frame(false, {});
        c.change(f, a, b);
        if (SceneObject* third = f.scene.FindByPath("Canvas/Third")) third->AddComponent<Tap>(&log);
        f.Frame(true, {540, 960});
        EXPECT_EQ(log, (Log{c.winner})) << c.what;
        auto* hit = f.scene.FindExtension<UiSystem>()->Raycast({540, 960});
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->Name(), c.winner) << c.what;
    }
}

// Canvases of equal sorting order draw in the order they were made, also when one was
// made on an inactive object and switched on later.
TEST(KeptState, CanvasesSwitchedOnLateKeepTheirCreationOrder) {
    UiWorld f;
    Log log;
    SceneObject& early = f.scene.CreateObject("Early");
    early.SetActive(false);
    early.AddComponent<Canvas>();
    SceneObject& late = f.scene.CreateObject("Late");
    late.AddComponent<Canvas>();
    f.Box("UnderEarly", {0, 0}, {300, 300}, Color::White(), &early).Object().AddComponent<Tap>(&log);
    f.Box("UnderLate", {0, 0}, {300, 300}, Color::White(), &late).Object().AddComponent<Tap>(&log);
    f.Frame(false, {});
    early.SetActive(true);
    f.Frame(true, {540, 960});
    EXPECT_EQ(log, (Log{"UnderLate"}));
}

TEST(KeptState, RectanglesFollowChangesAfterTheyWereLaidOut) {
    struct Case {
        const char* what;
        std::function<void(UiWorld&, RectTransform& panel, RectTransform& item, RectTransform& other)> change;
        Vec2 itemScreen; // where the item's pivot lands on screen after the change
    };
    // The panel sits at (300, 500), the other panel at (800, 1500); the item is (10, 20)
    // from the panel's centre.
    const Case cases[] = {
        {"nothing changed", [](UiWorld&, RectTransform&, RectTransform&, RectTransform&) {}, {310, 520}},
        {"the panel's anchored position written",
         [](UiWorld&, RectTransform& p, RectTransform&, RectTransform&) { p.anchoredPosition = {400, 600}; }, {410, 620}},
        {"the panel's Transform moved (as a tween does)",
         [](UiWorld&, RectTransform& p, RectTransform&, RectTransform&) { p.GetTransform().SetLocalPosition({100, 200, 0}); },
         {650, 1180}}, // the canvas's own space has its origin at the screen's centre
        {"the panel grown: the item keeps its place from the centre",
         [](UiWorld&, RectTransform& p, RectTransform&, RectTransform&) { p.sizeDelta = {800, 800}; }, {310, 520}},
        {"the item anchored to the panel's lower-left corner",
         [](UiWorld&, RectTransform&, RectTransform& i, RectTransform&) { i.anchorMin = i.anchorMax = {0, 0}; }, {110, 320}},
        {"the screen halved", [](UiWorld&, RectTransform&, RectTransform&, RectTransform&) { Input::SetScreenSize(540, 960); }, {155, 260}},
        {"the item moved to the other panel",
         [](UiWorld&, RectTransform&, RectTransform& i, RectTransform& o) { i.GetTransform().SetParent(&o.GetTransform(), false); }, {810, 1520}},
        {"a rectangle added to a plain object between the panel and the item",
         [](UiWorld& f, RectTransform& p, RectTransform& i, RectTransform&) {
             SceneObject& holder = f.scene.CreateObject("Holder", &p.GetTransform());
             i.GetTransform().SetParent(&holder.GetTransform(), false);
             f.Frame(false, {});
             auto& rt = holder.AddComponent<RectTransform>();
             rt.sizeDelta = {100, 100};
             rt.anchoredPosition = {50, 50};
         },
         {360, 570}},
        {"the item switched off, moved and switched on again",
         [](UiWorld& f, RectTransform&, RectTransform& i, RectTransform&) {
             i.Object().SetActive(false);
             f.Frame(false, {});
             i.anchoredPosition = {-10, -20};
             i.Object().SetActive(true);
         },
         {290, 480}},
    };
    for (const Case& c : cases) {
        UiWorld f;
        RectTransform& panel = f.Element("Panel", {300, 500}, {400, 400});
        RectTransform& other = f.Element("Other", {800, 1500}, {200, 200});
        RectTransform& item = f.Element("Item", {10, 20}, {50, 50}, &panel.Object());
        f.Frame(false, {});
        f.Frame(false, {});
        c.change(f, panel, item, other);
        f.Frame(false, {});
        EXPECT_EQ(item.Position(), c.itemScreen) << c.what;
        EXPECT_EQ(item.GetTransform().Position().XY(), c.itemScreen) << c.what;
        EXPECT_TRUE(item.ContainsScreenPoint(c.itemScreen)) << c.what;
    }
}

namespace {

// A panel inside a frame inside the canvas, and a badge at the panel's upper-right
// corner. The frame is 600 x 800 with its centre at (540, 960), 960 units below the
// canvas's top-left corner (its anchor); the panel stretches over
// it less 50 units a side (500 x 700); the badge (40 x 40) sits (-10, -20) from the
// panel's corner, so its centre is at (780, 1290) and its lower-left corner at (760, 1270).
struct Nest {
    UiWorld f;
    RectTransform& frame = f.Element("Frame", {540, 960}, {600, 800});
    RectTransform& panel = f.Element("Panel", {0, 0}, {-100, -100}, &frame.Object());
    RectTransform& badge = f.Element("Badge", {-10, -20}, {40, 40}, &panel.Object());
    RectTransform& side = f.Element("Side", {200, 300}, {100, 100}); // corner at (250, 350)
    Nest() {
        frame.anchorMin = frame.anchorMax = {0, 1};
        frame.anchoredPosition = {540, -960};
        panel.anchorMin = {0, 0};
        panel.anchorMax = {1, 1};
        badge.anchorMin = badge.anchorMax = {1, 1};
        side.anchorMin = side.anchorMax = {0, 0};
    }
    // The badge's centre and lower-left corner on screen, as read now.
    void Expect(Vec2 centre, Vec2 lowerLeft, const std::string& what) {
        Vec2 corners[4];
        badge.ScreenCorners(corners);
        EXPECT_EQ(badge.Position(), centre) << what;
        EXPECT_EQ(corners[0], lowerLeft) << what;
    }
};

} // namespace

// Every input of a kept rectangle, changed after the layout was worked out: the change
// shows at once when read, and after the frame's pass in the Transform too.
TEST(KeptState, NestedRectanglesFollowEveryInputOfTheirLayout) {
    struct Case {
        const char* what;
        std::function<void(Nest&)> change;
        Vec2 centre, lowerLeft;
    };
    const Case cases[] = {
        {"nothing changed", [](Nest&) {}, {780, 1290}, {760, 1270}},
        {"the frame (two levels up) grown by 200 x 200",
         [](Nest& n) { n.frame.sizeDelta = {800, 1000}; }, {880, 1390}, {860, 1370}},
        {"the panel's anchored position written", [](Nest& n) { n.panel.anchoredPosition = {30, -40}; }, {810, 1250}, {790, 1230}},
        {"the panel's pivot moved to its lower-left corner",
         [](Nest& n) { n.panel.pivot = {0, 0}; }, {730, 1240}, {710, 1220}},
        {"the badge's pivot moved to its lower-left corner", [](Nest& n) { n.badge.pivot = {0, 0}; }, {780, 1290}, {780, 1290}},
        {"the badge made larger", [](Nest& n) { n.badge.sizeDelta = {60, 40}; }, {780, 1290}, {750, 1270}},
        {"the panel's anchors narrowed to the frame's right half",
         [](Nest& n) { n.panel.anchorMin.x = 0.5f; }, {780, 1290}, {760, 1270}}, // the right edge stays
        {"the panel's anchors narrowed to the frame's lower half",
         [](Nest& n) { n.panel.anchorMax.y = 0.5f; }, {780, 890}, {760, 870}},
        {"the screen halved", [](Nest&) { Input::SetScreenSize(540, 960); }, {390, 645}, {380, 635}},
        {"the canvas's reference width halved (two pixels a unit)",
         [](Nest& n) { n.f.canvas->referenceResolution = {540, 960}; }, {1560, 660}, {1520, 620}},
        {"the screen made square: the top comes down", [](Nest&) { Input::SetScreenSize(1080, 1080); }, {780, 450}, {760, 430}},
        {"the badge moved to the side panel",
         [](Nest& n) { n.badge.GetTransform().SetParent(&n.side.GetTransform(), false); }, {240, 330}, {220, 310}},
        {"the panel moved to the canvas (its anchors now span the canvas)",
         [](Nest& n) { n.panel.GetTransform().SetParent(&n.f.canvasObject->GetTransform(), false); }, {1020, 1850}, {1000, 1830}},
    };
    for (const Case& c : cases) {
        Nest n;
        n.f.Frame(false, {});
        n.f.Frame(false, {});
        n.Expect({780, 1290}, {760, 1270}, std::string(c.what) + ", before");
        c.change(n);
        n.Expect(c.centre, c.lowerLeft, std::string(c.what) + ", read at once");
        n.f.Frame(false, {});
        n.Expect(c.centre, c.lowerLeft, std::string(c.what) + ", after a frame");
        EXPECT_EQ(n.badge.GetTransform().Position().XY(), c.centre) << c.what;
    }
}

namespace {

// Notes where a Transform is during the frame's updates, between the two layout passes.
struct Probe : Component {
    DRAVIK_COMPONENT(Probe)
public:
    explicit Probe(const Transform* t) : watched(t) {}
    const Transform* watched;
    Vec2 seen;
    void OnFrame() override { seen = watched->Position().XY(); }
};

} // namespace

// The frame's passes leave unchanged elements alone. A change to what a layout reads still
// reaches the Transforms in the next pass (the one before the frame's updates) when a read
// of a rectangle alone (which writes no Transform) already laid the element out anew, and
// when the element is listed before the parent it now hangs under.
TEST(KeptState, ThePassWritesChangesThatAReadAlreadyLaidOut) {
    struct Case {
        const char* what;
        std::function<void(Nest&)> change;
        bool readFirst; // the badge's rectangle read after the change, before the frame
        Vec2 badge, panel; // the pivots' places on screen, read from the Transforms
    };
    const Case cases[] = {
        {"nothing changed", [](Nest&) {}, true, {780, 1290}, {540, 960}},
        {"the frame grown", [](Nest& n) { n.frame.sizeDelta = {800, 1000}; }, true, {880, 1390}, {540, 960}},
        {"the panel's pivot moved to its lower-left corner (the panel itself moves)",
         [](Nest& n) { n.panel.pivot = {0, 0}; }, true, {730, 1240}, {240, 560}},
        {"the frame grown and shrunk back between two reads",
         [](Nest& n) {
             n.frame.sizeDelta = {800, 1000};
             (void)n.badge.GetRect();
             n.frame.sizeDelta = {600, 800};
         },
         true, {780, 1290}, {540, 960}},
        {"the badge's anchored position written", [](Nest& n) { n.badge.anchoredPosition = {-20, -30}; }, true, {770, 1280}, {540, 960}},
        {"the screen halved", [](Nest&) { Input::SetScreenSize(540, 960); }, true, {390, 645}, {270, 480}},
        {"the badge moved under a panel made after it, which then grows",
         [](Nest& n) {
             RectTransform& late = n.f.Element("Late", {500, 500}, {200, 200});
             n.badge.GetTransform().SetParent(&late.GetTransform(), false);
             n.f.Frame(false, {});
             n.f.Frame(false, {});
             late.sizeDelta = {400, 400};
         },
         false, {690, 680}, {540, 960}},
    };
    for (const Case& c : cases) {
        Nest n;
        Probe& probe = n.f.scene.CreateObject("Probe").AddComponent<Probe>(&n.badge.GetTransform());
        n.f.Frame(false, {});
        n.f.Frame(false, {});
        c.change(n);
        if (c.readFirst) (void)n.badge.GetRect();
        n.f.Frame(false, {});
        EXPECT_EQ(probe.seen, c.badge) << c.what << ", during the frame";
        // The Transforms first: a read of a rectangle would bring its own Transform up to date.
        EXPECT_EQ(n.badge.GetTransform().Position().XY(), c.badge) << c.what;
        EXPECT_EQ(n.panel.GetTransform().Position().XY(), c.panel) << c.what;
        EXPECT_EQ(n.badge.Position(), c.badge) << c.what;
    }
}

// The root canvas covers the screen whatever was written to it between frames: its own
// Transform and rectangle are put back by the pass before the frame's updates, and a
// change of its scaling reaches the elements below in that same pass.
TEST(KeptState, TheRootCanvasIsPutBackOverTheScreen) {
    struct Case {
        const char* what;
        std::function<void(Nest&)> change;
        float scale;  // screen pixels per canvas unit afterwards
        Vec2 badge;   // the badge's pivot on screen, read from its Transform
    };
    auto rect = [](Nest& n) -> RectTransform& { return n.f.canvas->Rect(); };
    const Case cases[] = {
        {"nothing changed", [](Nest&) {}, 1, {780, 1290}},
        {"the canvas's Transform scaled", [](Nest& n) { n.f.canvasObject->GetTransform().SetLocalScale({2, 2, 1}); }, 1, {780, 1290}},
        {"the canvas's Transform moved", [](Nest& n) { n.f.canvasObject->GetTransform().SetLocalPosition({5, 7, 0}); }, 1, {780, 1290}},
        {"the canvas's anchored position written", [&](Nest& n) { rect(n).anchoredPosition = {0, 0}; }, 1, {780, 1290}},
        {"the canvas's size delta written", [&](Nest& n) { rect(n).sizeDelta = {10, 10}; }, 1, {780, 1290}},
        {"the canvas's anchors and pivot written",
         [&](Nest& n) {
             rect(n).anchorMin = {0.5f, 0.5f};
             rect(n).anchorMax = {1, 1};
             rect(n).pivot = {0, 0};
         },
         1, {780, 1290}},
        // Reference 1080 x 960 on a 1080 x 1920 screen: one pixel a unit matching the
        // width, two matching the height (the canvas then spans 540 x 960 units).
        {"the canvas switched to match the height",
         [](Nest& n) { n.f.canvas->scaleMode = CanvasScaleMode::MatchHeight; }, 2, {1560, 660}},
    };
    for (const Case& c : cases) {
        Nest n;
        n.f.canvas->referenceResolution = {1080, 960};
        Probe& probe = n.f.scene.CreateObject("Probe").AddComponent<Probe>(&n.badge.GetTransform());
        n.f.Frame(false, {});
        n.f.Frame(false, {});
        c.change(n);
        n.f.Frame(false, {});
        EXPECT_EQ(probe.seen, c.badge) << c.what << ", during the frame";
        EXPECT_EQ(n.badge.GetTransform().Position().XY(), c.badge) << c.what;
        const Transform& t = n.f.canvasObject->GetTransform();
        EXPECT_EQ(t.LocalPosition().XY(), (Vec2{540, 960})) << c.what;
        EXPECT_EQ(t.LocalScale().XY(), (Vec2{c.scale, c.scale})) << c.what;
        EXPECT_EQ(rect(n).AnchoredPosition(), (Vec2{540, 960})) << c.what;
        EXPECT_EQ(rect(n).GetRect().Size(), (Vec2{1080 / c.scale, 1920 / c.scale})) << c.what;
    }
}

// A tween moves the panel a little each frame, writing either its anchored position or
// its Transform: the badge below follows on every frame, never a frame late.
TEST(KeptState, AChildFollowsItsParentOnEveryFrameOfATween) {
    Nest n;
    n.f.Frame(false, {});
    for (int k = 1; k <= 12; ++k) {
        Vec2 offset{7.0f * k, -3.0f * k};
        if (k % 2) n.panel.SetAnchoredPosition(offset);
        else n.panel.GetTransform().SetLocalPosition({offset.x, offset.y, 0});
        n.f.Frame(false, {});
        Vec2 centre = Vec2{780, 1290} + offset;
        EXPECT_EQ(n.badge.GetTransform().Position().XY(), centre) << "frame " << k;
        EXPECT_EQ(n.badge.Position(), centre) << "frame " << k;
        EXPECT_EQ(n.panel.AnchoredPosition(), offset) << "frame " << k;
    }
}

// The opacity groups a button or an element keeps answer what a walk up the parents
// answers now, and a button's look follows them.
TEST(KeptState, KeptOpacityGroupsAnswerLikeAFreshWalk) {
    struct Case {
        const char* what;
        std::function<void(UiWorld&, SceneObject& panel, SceneObject& button)> change;
        bool disabledLook;
    };
    const Case cases[] = {
        {"nothing changed", [](UiWorld&, SceneObject&, SceneObject&) {}, false},
        {"the panel's group made non-interactable",
         [](UiWorld&, SceneObject& p, SceneObject&) { p.GetComponent<OpacityGroup>()->interactable = false; }, true},
        {"the panel's group faded and switched off",
         [](UiWorld&, SceneObject& p, SceneObject&) {
             auto* g = p.GetComponent<OpacityGroup>();
             g->interactable = false;
             g->alpha = 0.25f;
             g->SetEnabled(false);
         },
         false},
        {"a non-interactable group added on the canvas",
         [](UiWorld& f, SceneObject&, SceneObject&) {
             auto& g = f.canvasObject->AddComponent<OpacityGroup>();
             g.interactable = false;
             g.alpha = 0.5f;
         },
         true},
        {"a non-interactable group added on the button itself",
         [](UiWorld&, SceneObject&, SceneObject& b) {
             auto& g = b.AddComponent<OpacityGroup>();
             g.interactable = false;
             g.blocksPointer = false;
         },
         true},
        {"the panel's non-interactable group destroyed",
         [](UiWorld& f, SceneObject& p, SceneObject&) {
             p.GetComponent<OpacityGroup>()->interactable = false;
             f.Frame(false, {});
             f.scene.DestroyImmediate(*p.GetComponent<OpacityGroup>());
         },
         false},
        {"the button moved out of the non-interactable panel",
         [](UiWorld& f, SceneObject& p, SceneObject& b) {
             p.GetComponent<OpacityGroup>()->interactable = false;
             f.Frame(false, {});
             b.GetTransform().SetParent(&f.canvasObject->GetTransform(), false);
         },
         false},
        {"the button moved into a non-interactable holder",
         [](UiWorld& f, SceneObject&, SceneObject& b) {
             SceneObject& holder = f.scene.CreateObject("Holder", &f.canvasObject->GetTransform());
             holder.AddComponent<OpacityGroup>().interactable = false;
             b.GetTransform().SetParent(&holder.GetTransform(), false);
         },
         true},
    };
    for (const Case& c : cases) {
        UiWorld f;
        SceneObject& panel = f.Element("Panel", {540, 960}, {600, 600}).Object();
        auto& group = panel.AddComponent<OpacityGroup>();
        group.alpha = 0.8f;
        Image& image = f.Box("Button", {0, 0}, {200, 100}, Color::White(), &panel);
        SceneObject& button = image.Object();
        Button& b = button.AddComponent<Button>();
        f.Frame(false, {});
        f.Frame(false, {});
        c.change(f, panel, button);
        f.Frame(false, {});
        EXPECT_EQ(image.Groups().Alpha(button), OpacityGroup::AlphaOf(button)) << c.what;
        EXPECT_EQ(image.Groups().BlocksPointer(button), OpacityGroup::BlocksPointerOf(button)) << c.what;
        EXPECT_EQ(b.IsInteractable(), OpacityGroup::InteractableOf(button)) << c.what;
        EXPECT_EQ(b.IsInteractable(), !c.disabledLook) << c.what;
        EXPECT_TRUE(image.Tint() == (c.disabledLook ? b.disabledTint : Color::White())) << c.what;
    }
}

// A button's look goes to the first graphic on its object, looked up again when the
// components change: its image destroyed and a text added, the text takes the tint.
TEST(KeptState, AButtonsLookMovesToTheGraphicThatReplacesItsImage) {
    UiWorld f;
    Image& image = f.Box("Button", {540, 960}, {200, 100});
    SceneObject& o = image.Object();
    Button& b = o.AddComponent<Button>();
    b.interactable = false;
    f.Frame(false, {});
    EXPECT_TRUE(image.Tint() == b.disabledTint);
    f.scene.DestroyImmediate(image);
    auto& text = o.AddComponent<Text>();
    f.Frame(false, {});
    EXPECT_TRUE(text.Tint() == b.disabledTint);
}
