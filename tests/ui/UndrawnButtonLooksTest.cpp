// With nothing drawing the overlay (the null renderer attached), the buttons' looks still
// follow what the drawing walk would meet, also after changes that leave the scene's
// structure alone (a canvas, a graphic or a button switched off and on, a canvas switched
// on late) and after switches of objects in the canvases or outside them: the same
// buttons take their look as when the overlay is built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Input.h"
#include "platform/data/Resources.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Widgets.h"

using namespace Dravik;

namespace {

struct Screen {
    Scene scene;
    Canvas& first = scene.CreateObject("First").AddComponent<Canvas>();
    Canvas& late = scene.CreateObject("Late").AddComponent<Canvas>(); // switched off at first
    Image& early = ButtonBox(first, "Early", {0, 0});
    Image& onLate = ButtonBox(late, "On Late", {0, 0});
    SceneObject& elsewhere = scene.CreateObject("Elsewhere"); // no part of any canvas

    Screen() {
        late.SetEnabled(false);
        Box(first, "Sibling", {0, -600});
    }
    ~Screen() { Input::Reset(); }
    Image& Box(Canvas& canvas, const char* name, Vec2 at) {
        SceneObject& o = scene.CreateObject(name, &canvas.GetTransform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchoredPosition = at;
        rt.sizeDelta = {200, 100};
        return o.AddComponent<Image>();
    }
    // Not interactable: a look sets the disabled tint.
    Image& ButtonBox(Canvas& canvas, const char* name, Vec2 at) {
        Image& image = Box(canvas, name, at);
        image.Object().AddComponent<Button>().interactable = false;
        return image;
    }
    void Frame() {
        Input::BeginFrame(PointerFrame{false, {}});
        scene.RunFrame(1.0f / 60);
    }
};

} // namespace

TEST(UndrawnButtonLooks, TheSameButtonsTakeTheirLookAsWhenDrawn) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
        bool earlyLooked, lateLooked;
    };
    const Case cases[] = {
        {"nothing changed", [](Screen&) {}, true, false},
        {"the late canvas switched on", [](Screen& s) { s.late.SetEnabled(true); }, true, true},
        {"the first canvas switched off", [](Screen& s) { s.first.SetEnabled(false); }, false, false},
        {"the first canvas switched off and the late one on",
         [](Screen& s) {
             s.first.SetEnabled(false);
             s.late.SetEnabled(true);
         },
         false, true},
        {"the first canvas switched off and on again",
         [](Screen& s) {
             s.first.SetEnabled(false);
             s.Frame();
             s.first.SetEnabled(true);
         },
         true, false},
        {"the button's image switched off", [](Screen& s) { s.early.SetEnabled(false); }, false, false},
        {"the button's image switched off and on again",
         [](Screen& s) {
             s.early.SetEnabled(false);
             s.Frame();
             s.early.SetEnabled(true);
         },
         true, false},
        {"the button switched off", [](Screen& s) { s.early.Object().GetComponent<Button>()->SetEnabled(false); }, false, false},
        {"the button's object switched off", [](Screen& s) { s.early.Object().SetActive(false); }, false, false},
        {"the button's object switched off and on again",
         [](Screen& s) {
             s.early.Object().SetActive(false);
             s.Frame();
             s.early.Object().SetActive(true);
         },
         true, false},
        {"an object outside the canvases switched off", [](Screen& s) { s.elsewhere.SetActive(false); }, true, false},
        {"an object outside the canvases switched off, then the button's object",
         [](Screen& s) {
             s.elsewhere.SetActive(false);
             s.Frame();
             s.early.Object().SetActive(false);
         },
         false, false},
        {"the button moved under the late canvas, switched on",
         [](Screen& s) {
             s.early.GetTransform().SetParent(&s.late.GetTransform(), false);
             s.late.SetEnabled(true);
         },
         true, true},
        {"the button moved last among its siblings", [](Screen& s) { s.early.GetTransform().SetAsLastSibling(); }, true, false},
    };
    for (bool drawn : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (drawn ? ", drawn" : ", not drawn");
            Resources::SetRoot(std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data");
            Input::Reset();
            Input::SetScreenSize(1080, 1920);
            Screen s;
            std::unique_ptr<Renderer> null = drawn ? nullptr : Renderer::CreateNull();
            if (null) null->Attach(s.scene);
            s.Frame();
            s.Frame();
            ASSERT_EQ(Renderer::DrawsOverlay(s.scene), drawn) << what;
            c.change(s);
            // A tint no look gives: one the frame leaves is one no button set.
            const Color untouched{0.1f, 0.2f, 0.3f, 1};
            s.early.SetTint(untouched);
            s.onLate.SetTint(untouched);
            s.Frame();
            EXPECT_EQ(!(s.early.Tint() == untouched), c.earlyLooked) << what;
            EXPECT_EQ(!(s.onLate.Tint() == untouched), c.lateLooked) << what;
        }
    }
}
