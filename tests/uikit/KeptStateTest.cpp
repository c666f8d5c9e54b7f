// What the interface keeps between frames (the rectangles' parents and canvases, the
// drawing order, the lists of elements) follows changes made after it was first worked
// out: every case lays the interface out once, changes the scene, then looks again.
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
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
