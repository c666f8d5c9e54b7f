// The start of a level drawn by the real game on phones of every shape and in a landscape
// window (SDL's offscreen GL driver): a player sees both side walls before the first run,
// the runner is not hidden behind the start button, and no interface element hangs off
// the screen or spills out of its box, on the menu and once play has started. The test
// skips, saying why, when no GL context can be made; the pictures are written to the
// test's temporary folder for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "passing/MonoPlayerController.h"
#include "platform/camera/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;

namespace {

struct Shape {
    const char* name;
    int w, h;
};

// 9:16, 9:19.5, 9:21, a narrow 9:25 and 1:3 phone, and a small landscape window.
const Shape kShapes[] = {
    {"9:16", 540, 960}, {"9:19.5", 540, 1170}, {"9:21", 540, 1260},
    {"9:25", 360, 1000}, {"1:3", 300, 900},    {"landscape", 800, 600},
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.w << "x" << s.h; }

constexpr int kLevel = 1; // a level without a tutorial: the menu, then plain play

struct ScreenBox {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void Add(Vec2 p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool Overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

ScreenBox ElementBox(const RectTransform& rect) {
    Vec2 c[4];
    rect.ScreenCorners(c);
    ScreenBox b;
    for (Vec2 p : c) b.Add(p);
    return b;
}

// The screen box of every drawn mesh on an object and below it.
ScreenBox WorldBox(const Camera& cam, SceneObject& object) {
    ScreenBox b;
    std::vector<MeshRenderer*> renderers;
    object.GetComponentsInChildren<MeshRenderer>(renderers, false);
    for (MeshRenderer* r : renderers) {
        if (!r->IsActiveAndEnabled()) continue;
        const Bounds wb = r->WorldBounds();
        const Vec3 lo = wb.Min(), hi = wb.Max();
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            const Vec3 s = cam.WorldToScreenPoint(corner);
            b.Add({s.x, s.y});
        }
    }
    return b;
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (Transform* p = o.GetTransform().Parent(); p; p = p->Parent()) path = p->Object().Name() + "/" + path;
    return path;
}

bool ShownOnScreen(const Graphic& g) {
    if (!g.IsActiveAndEnabled() || g.color.a <= 0.01f) return false;
    return g.Groups().Alpha(g.Object()) > 0.01f;
}

// Elements stretched over their parent follow it (full-screen shades, captions filling
// their button); the parent is checked instead.
bool StretchedOverParent(const RectTransform& rect) {
    return rect.anchorMin == Vec2{0, 0} && rect.anchorMax == Vec2{1, 1};
}

// Every drawn element of the game's interface sits inside the screen, `margin` pixels
// clear of its edges, and every label's text fits its box.
void ExpectInterfaceFits(Scene& scene, const Shape& shape, const char* phase) {
    SceneObject* ui = scene.FindByPath("UI");
    ASSERT_NE(ui, nullptr);
    const float margin = 0.01f * static_cast<float>(std::min(shape.w, shape.h));
    std::vector<Graphic*> graphics;
    std::vector<Image*> images;
    std::vector<Text*> texts;
    ui->GetComponentsInChildren<Image>(images);
    ui->GetComponentsInChildren<Text>(texts);
    graphics.insert(graphics.end(), images.begin(), images.end());
    graphics.insert(graphics.end(), texts.begin(), texts.end());
    int checked = 0;
    for (Graphic* g : graphics) {
        RectTransform* rect = g->Rect();
        if (!rect || !ShownOnScreen(*g)) continue;
        const std::string what = std::string(phase) + ": " + PathOf(g->Object());
        if (auto* text = dynamic_cast<Text*>(g); text && !text->GetText().empty()) {
            const TextLayout layout = text->Measure();
            const Rect box = rect->GetRect();
            EXPECT_LE(layout.width, box.width + 0.5f) << what << " spills out of its box sideways";
            EXPECT_LE(layout.height, box.height * 1.1f) << what << " spills out of its box";
        }
        if (StretchedOverParent(*rect)) continue;
        const ScreenBox b = ElementBox(*rect);
        EXPECT_GE(b.x0, margin) << what << " is cut at the left";
        EXPECT_LE(b.x1, shape.w - margin) << what << " is cut at the right";
        EXPECT_GE(b.y0, margin) << what << " is cut at the bottom";
        EXPECT_LE(b.y1, shape.h - margin) << what << " is cut at the top";
        ++checked;
    }
    EXPECT_GT(checked, 2) << phase << ": the interface is on screen";
}

bool Greyish(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    return r > 90 && std::abs(r - g) < 30 && std::abs(g - b) < 30;
}

class ScreenShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_P(ScreenShapes, StartOfALevelShowsBothWallsAndTheWholeInterface) {
    const Shape shape = GetParam();
    Window window;
    WindowDesc desc;
    desc.width = shape.w;
    desc.height = shape.h;
    desc.vsync = false;
    desc.resizable = false;
    std::string why;
    if (!window.Open(desc, why)) GTEST_SKIP() << "no offscreen window: " << why;
    std::unique_ptr<Renderer> gl = Renderer::CreateGL(why);
    if (!gl) GTEST_SKIP() << "no GL ES 3 renderer: " << why;
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    if (w != shape.w || h != shape.h) GTEST_SKIP() << "the offscreen window is " << w << "x" << h;
    Renderer* renderer = gl.get();
    renderer->SetViewport(w, h);

    Testing::GameHarness game({}, kLevel);
    game.game().UseRenderer(std::move(gl));
    Input::SetScreenSize(w, h);
    ASSERT_TRUE(game.Start()) << game.error();
    auto draw = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            window.PollEvents();
            game.Frame();
            window.SwapBuffers();
        }
    };
    draw(20); // the menu has faded in and the camera has settled

    Scene& scene = game.scene();
    Camera* cam = Camera::Main(scene);
    ASSERT_NE(cam, nullptr);
    auto* runner = Source::MonoPlayerController::Current();
    ASSERT_NE(runner, nullptr);
    const float runnerZ = runner->GetTransform().Position().z;

    // Both walls, where the runner stands: inside the view, and drawn there.
    game.game().RunFrame(0); // a frame to read back, drawn last
    std::vector<uint8_t> rgba;
    int pw = 0, ph = 0;
    ASSERT_TRUE(renderer->ReadPixels(rgba, pw, ph));
    std::string ignored;
    WritePng(::testing::TempDir() + "dravik_shape_" + std::to_string(w) + "x" + std::to_string(h) + ".png", rgba,
             pw, ph, ignored);
    for (const char* wallName : {"Wall L", "Wall R"}) {
        SCOPED_TRACE(std::string(shape.name) + " " + wallName);
        SceneObject* wall = scene.FindByPath(std::string("Level Holder/Level/Borders/") + wallName);
        ASSERT_NE(wall, nullptr);
        const Bounds wb = wall->GetComponent<MeshRenderer>()->WorldBounds();
        for (float x : {wb.Min().x, wb.Max().x}) {
            const Vec3 s = cam->WorldToScreenPoint({x, wb.Max().y, runnerZ});
            EXPECT_GE(s.x, 0.0f) << "the wall's edge at x " << x << " is off the left of the screen";
            EXPECT_LE(s.x, static_cast<float>(w)) << "the wall's edge at x " << x << " is off the right";
        }
        const Vec3 top = cam->WorldToScreenPoint({wb.center.x, wb.Max().y, runnerZ});
        const int px = std::clamp(static_cast<int>(top.x), 0, w - 1), py = std::clamp(static_cast<int>(top.y), 0, h - 1);
        const uint8_t* p = &rgba[(static_cast<size_t>(py) * pw + px) * 4];
        EXPECT_TRUE(Greyish(p)) << "the wall's top is drawn at (" << px << ", " << py << "): rgb " << int(p[0]) << ","
                                << int(p[1]) << "," << int(p[2]);
    }

    // The runner is in view and clear of the start button.
    {
        SCOPED_TRACE(shape.name);
        SceneObject* rig = scene.FindByPath("Level Holder/Level/" + runner->Object().Name() + "/Rig");
        ASSERT_NE(rig, nullptr);
        const ScreenBox body = WorldBox(*cam, *rig);
        EXPECT_GE(body.x0, 0.0f);
        EXPECT_LE(body.x1, static_cast<float>(w));
        EXPECT_GE(body.y0, 0.0f);
        EXPECT_LE(body.y1, static_cast<float>(h));
        SceneObject* start = scene.FindByPath("UI/Main Menu/Start Button");
        ASSERT_NE(start, nullptr);
        EXPECT_FALSE(body.Overlaps(ElementBox(*start->GetComponent<RectTransform>())))
            << "the runner stands behind the start button";
        ExpectInterfaceFits(scene, shape, "menu");
    }

    // Play: the score and progress at the top, nothing cut.
    game.Tap("UI/Main Menu/Start Button");
    draw(20);
    SCOPED_TRACE(shape.name);
    ExpectInterfaceFits(scene, shape, "play");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::ValuesIn(kShapes), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

} // namespace
