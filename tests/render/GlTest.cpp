// Drawing checked by reading the picture back: the sky, an object where the camera
// says it is, a camera halfway through a blend, the overlay on top; and the real
// window played with xdotool as a person would. Each test opens its own window on a
// private X server (or SDL's offscreen driver) and skips only when no GL context exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/camera/CameraBlender.h"
#include "platform/core/Input.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Screenshot.h"
#include "tests/render/Display.h"

using namespace Dravik;

namespace {

// Renders scenes into a small window, reads the pixels back and compares them with expected
// colours at points the camera computes. The fixture opens the window, attaches the renderer to
// its scene and adds a camera and a three-colour sky; a test then places objects and asks for a
// frame, which runs the scene, reads the picture and only then swaps. The overlay and the input
// screen size live outside the fixture, so they are set or cleared around a test. The xdotool test
// skips the fixture and pumps window events by hand.
constexpr int kW = 270, kH = 480;

// Four bytes per pixel, rows stored from the bottom up with no padding between them.
struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Pixel at (x, y), origin bottom-left.
    Color At(float x, float y) const {
        // Clamping lets a test name a point on or past the border: x = 270 in a picture 270 wide
        // reads column 269. The picture must hold at least one pixel, as std::clamp needs ordered
        // bounds.
        int ix = std::clamp(static_cast<int>(x), 0, w - 1), iy = std::clamp(static_cast<int>(y), 0, h - 1);
        // Pixel (10, 2) of a 270 wide picture starts at byte (2 * 270 + 10) * 4 = 2200.
        const uint8_t* p = &rgba[(static_cast<size_t>(iy) * w + ix) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};

// A rectangle of the overlay in surface pixels, its texture's whole width and height on it.
void AddQuad(Overlay2D& o, float x0, float y0, float x1, float y1, uint32_t rgba) {
    // Taken before the corners are added, so indices count from this quad's own first vertex: a
    // second quad gets 4, 5, 6, 4, 6, 7.
    const uint32_t base = static_cast<uint32_t>(o.vertices.size());
    // Texture v is 1 on the bottom edge and 0 on the top one, so it grows downwards while y grows
    // upwards.
    o.vertices.push_back({x0, y0, 0, 1, rgba});
    o.vertices.push_back({x1, y0, 1, 1, rgba});
    o.vertices.push_back({x1, y1, 1, 0, rgba});
    o.vertices.push_back({x0, y1, 0, 0, rgba});
    // Two triangles share the diagonal, wound the same way. A quad adds six indices, which is why
    // the draw commands below use ranges of 6.
    o.indices.insert(o.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

::testing::AssertionResult Near(Color got, Color want, float tol = 0.03f) {
    // Each channel is judged on its own and alpha is ignored. The default 0.03 allows about 7
    // steps out of 255, enough for rounding.
    if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol && std::fabs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

// The window is declared before the scene, so it is destroyed after it. The camera pointer is
// borrowed from the scene.
struct Gl : ::testing::Test {
    std::unique_ptr<Testing::GlWindow> gl;
    Scene scene;
    Camera* cam = nullptr;

    void SetUp() override {
        std::string why;
        gl = Testing::OpenWindow(kW, kH, why);
        // A skip here keeps the test body from running, but TearDown still runs, so it has to cope
        // with a null window.
        if (!gl) GTEST_SKIP() << "no GL ES 3 context: " << why;
        // Uses the viewport the renderer really has rather than the requested size, so projected
        // points and picture pixels share one scale.
        Input::SetScreenSize(gl->renderer->ViewportWidth(), gl->renderer->ViewportHeight());
        gl->renderer->Attach(scene);
        SceneObject& c = scene.CreateObject("Main Camera");
        cam = &c.AddComponent<Camera>();
        auto sky = std::make_shared<SkyMaterial>();
        sky->top = {0.1f, 0.2f, 0.9f, 1};
        sky->horizon = {0.9f, 0.9f, 0.9f, 1};
        sky->bottom = {0.2f, 0.8f, 0.2f, 1};
        RenderSettings::SetSky(scene, sky);
    }
    void TearDown() override {
        if (gl) gl->renderer->Detach();
        // The overlay outlives the test, and its commands may point at an image local to the test
        // body, so it must be emptied before another frame draws.
        FrameOverlay().Clear();
    }
    // With lighting off, a pixel of the object can be compared directly with its colour. The
    // returned reference lets a test turn lighting back on or hide the object.
    MeshRenderer& Unlit(MeshShape shape, Vec3 at, Color color, float size = 1) {
        SceneObject& o = scene.CreateObject("Thing");
        o.GetTransform().SetPosition(at);
        o.GetTransform().SetLocalScale({size, size, size});
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = shape;
        r.color = color;
        r.lit = false;
        return r;
    }
    Picture Frame(float dt = 0.02f) {
        scene.RunFrame(dt);
        Picture p;
        // The read comes before the swap because the back buffer's content is not defined after
        // it. EXPECT is used since ASSERT cannot return from a function that yields a value.
        EXPECT_TRUE(gl->renderer->ReadPixels(p.rgba, p.w, p.h));
        gl->window.SwapBuffers();
        return p;
    }
};

} // namespace

TEST_F(Gl, SkyGradientFillsTheBackground) {
    Picture p = Frame();
    ASSERT_EQ(p.w, Input::ScreenWidth());
    EXPECT_TRUE(Near(p.At(kW / 2.0f, p.h - 1), {0.1f, 0.2f, 0.9f}, 0.02f)) << "top row";
    EXPECT_TRUE(Near(p.At(5, 0), {0.2f, 0.8f, 0.2f}, 0.02f)) << "bottom row";
    EXPECT_TRUE(Near(p.At(kW / 2.0f, p.h / 2.0f), {0.9f, 0.9f, 0.9f}, 0.02f)) << "horizon in the middle";
    // No mesh is in the scene, so the background itself has to account for the draw call.
    EXPECT_GE(gl->renderer->LastStats().drawCalls, 1);
    EXPECT_EQ(gl->driver.empty(), false);
}

TEST_F(Gl, ObjectAppearsWhereTheCameraPredicts) {
    cam->GetTransform().SetPosition({0, 6, -4});
    cam->GetTransform().SetEulerAngles({40, 0, 0});
    Vec3 at{1.5f, 0.5f, 6};
    // The unit sphere has radius 0.5, so at scale 0.8 its radius is 0.4; the point tested beside
    // it, 1.2 away, is three radii from the centre.
    Unlit(MeshShape::Sphere, at, {1, 0, 0}, 0.8f);
    Unlit(MeshShape::Box, {-2, 0, 8}, {1, 1, 0});
    // The same scene is drawn under both projections, so the prediction must follow the camera's
    // mode and not only its position.
    for (Projection proj : {Projection::Perspective, Projection::Orthographic}) {
        cam->projection = proj;
        cam->orthographicSize = 6;
        Picture p = Frame();
        Vec3 s = cam->WorldToScreenPoint(at);
        // A point behind the camera can still yield x and y, so the pixel is worth reading only
        // when the depth is positive.
        ASSERT_GT(s.z, 0);
        EXPECT_TRUE(Near(p.At(s.x, s.y), {1, 0, 0})) << "sphere centre, projection " << static_cast<int>(proj);
        Vec3 y = cam->WorldToScreenPoint({-2, 0, 8});
        EXPECT_TRUE(Near(p.At(y.x, y.y), {1, 1, 0})) << "box centre";
        // Beside the sphere, well outside its radius, is the sky or the other box, not red.
        Vec3 edge = cam->WorldToScreenPoint(at + Vec3{1.2f, 0, 0});
        // In a negative check a wider tolerance is stricter: even colours merely close to red
        // fail.
        EXPECT_FALSE(Near(p.At(edge.x, edge.y), {1, 0, 0}, 0.2f)) << "nothing red beside it";
    }
}

TEST_F(Gl, HalfwayThroughABlendTheViewIsInBetween) {
    auto& blender = cam->Object().AddComponent<CameraBlender>();
    auto make = [&](const char* name, Vec3 pos) -> VirtualCamera& {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto& v = o.AddComponent<VirtualCamera>();
        // With no body behaviour the virtual camera stays where its object was placed, which makes
        // the midpoint of the two exactly x = 0.
        v.body = CameraBody::None;
        v.lens.fieldOfView = 50;
        return v;
    };
    Vec3 target{0, 0, 10};
    Unlit(MeshShape::Box, target, {1, 0, 1}, 1.0f);
    make("Left", {-4, 0, 0});
    VirtualCamera& right = make("Right", {4, 0, 0});
    // Right starts inactive so the first frame settles on Left; turning it on later is what starts
    // the blend.
    right.Object().SetActive(false);
    Frame();
    Vec3 fromLeft = cam->WorldToScreenPoint(target);
    right.Object().SetActive(true);
    Frame();
    // The frame before this loop only switches cameras. If its 0.02 s counted too, a linear blend
    // would be at 0.27 / 0.5 = 54 %, or x = 0.32, outside the tolerance below.
    for (int i = 0; i < 5; ++i) Frame(0.05f); // 0.25 s of 0.5
    ASSERT_TRUE(blender.IsBlending());
    ASSERT_EQ(blender.LiveCamera(), &right);
    EXPECT_NEAR(cam->GetTransform().Position().x, 0, 1e-3f);
    // A zero time step draws the pose just checked without moving the blend on.
    Picture p = Frame(0.0f);
    Vec3 mid = cam->WorldToScreenPoint(target);
    EXPECT_NEAR(mid.x, kW / 2.0f, 1.0f) << "from the midpoint the box is centred";
    EXPECT_GT(fromLeft.x, mid.x + 20) << "and it was not there before the blend";
    EXPECT_TRUE(Near(p.At(mid.x, mid.y), {1, 0, 1}));
    // If the old position lies outside the picture, clamping makes this read the nearest edge
    // column instead.
    EXPECT_FALSE(Near(p.At(fromLeft.x + 15, fromLeft.y), {1, 0, 1}, 0.2f));
}

TEST_F(Gl, OverlayDrawsAboveTheSceneWithAlpha) {
    cam->GetTransform().SetPosition({0, 0, -5});
    Unlit(MeshShape::Box, {0, 0, 0}, {1, 0, 0}, 3);
    // Overlay colours are packed as 0xRRGGBBAA, so 0xFFFFFF80 is white with alpha 128 / 255, about
    // a half.
    Overlay2D& o = FrameOverlay();
    o.Clear();
    // Half-transparent white over the left half, opaque textured blue square top-right.
    AddQuad(o, 0, 0, kW / 2.0f, kH, 0xFFFFFF80u);
    OverlayImage img;
    // The id identifies the image and the version tells whether its pixels changed; the second
    // half of the test relies on that.
    img.id = 7;
    img.width = img.height = 2;
    img.version = 1;
    // 2 x 2 pixels of four bytes each. Only blue and alpha are then set, at offsets 2 and 3 of
    // each pixel.
    img.pixels.assign(16, 0);
    for (int i = 0; i < 4; ++i) img.pixels[i * 4 + 2] = img.pixels[i * 4 + 3] = 255; // blue
    AddQuad(o, kW - 40.0f, kH - 40.0f, kW, kH, 0xFFFFFFFFu);
    // Each command names an image, a first index and an index count. The null image draws the
    // plain white quad; the next command takes indices 6 to 11 for the textured one.
    o.commands.push_back({nullptr, 0, 6});
    o.commands.push_back({&img, 6, 6});
    Picture p = Frame();
    Vec3 c = cam->WorldToScreenPoint({0, 0, 0});
    // Half white over red: red stays 1, while green and blue rise from 0 to about 0.5. The sample
    // is 10 pixels left of centre, inside the quad's edge at x = 135.
    EXPECT_TRUE(Near(p.At(c.x - 10, c.y), {1, 0.5f, 0.5f}, 0.04f)) << "red under half-white";
    EXPECT_TRUE(Near(p.At(c.x + 10, c.y), {1, 0, 0})) << "red where nothing covers it";
    EXPECT_TRUE(Near(p.At(kW - 10, kH - 10), {0, 0, 1})) << "the image, uploaded as a texture";
    // A new version of the image is uploaded again.
    for (int i = 0; i < 4; ++i) img.pixels[i * 4 + 1] = 255, img.pixels[i * 4 + 2] = 0;
    // The queued command still points at this image, so editing it in place and raising the
    // version is enough to show green.
    img.version = 2;
    p = Frame();
    EXPECT_TRUE(Near(p.At(kW - 10, kH - 10), {0, 1, 0}));
}

TEST_F(Gl, LitGroundFacingUpShowsItsDesignedColour) {
    cam->GetTransform().SetPosition({0, 10, 0});
    cam->GetTransform().SetEulerAngles({90, 0, 0});
    cam->projection = Projection::Orthographic;
    cam->orthographicSize = 3;
    const Color grass{0x4C / 255.0f, 0xAF / 255.0f, 0x50 / 255.0f, 1};
    MeshRenderer& ground = Unlit(MeshShape::Plane, {0, 0, 0}, grass, 40);
    // The camera looks straight down at a plane large enough to fill the view, so the centre pixel
    // is ground lit from above.
    ground.lit = true;
    Picture p = Frame();
    EXPECT_TRUE(Near(p.At(kW / 2.0f, kH / 2.0f), grass, 0.03f)) << "the designed green, not a brighter one";
    // A side facing away from the light falls into shade below it.
    cam->GetTransform().SetPosition({-10, 0.5f, 0});
    // Turned 90 degrees from x = -10, the camera looks along +x and sees the box face whose normal
    // is -x.
    cam->GetTransform().SetEulerAngles({0, 90, 0});
    ground.Object().SetActive(false);
    MeshRenderer& wall = Unlit(MeshShape::Box, {0, 0.5f, 0}, grass, 4);
    wall.lit = true;
    p = Frame();
    const Color side = p.At(kW / 2.0f, kH / 2.0f);
    // The green channel, 175 / 255 = 0.69, must land between about 0.21 and 0.55.
    EXPECT_LT(side.g, grass.g * 0.8f) << "the side away from the light is darker";
    EXPECT_GT(side.g, grass.g * 0.3f) << "but not black";
}

TEST_F(Gl, HiddenObjectThatShowsThroughOccludersDrawsItsSilhouette) {
    cam->GetTransform().SetPosition({0, 0, -6});
    cam->projection = Projection::Orthographic;
    cam->orthographicSize = 3;
    // The box spans x from -0.75 to 0.75, which covers the whole ball of radius 0.5 behind it.
    Unlit(MeshShape::Box, {0, 0, -2}, {0, 0, 1}, 1.5f); // in front
    MeshRenderer& ball = Unlit(MeshShape::Sphere, {0, 0, 0}, {1, 0, 0}, 1.0f);
    MeshRenderer& beside = Unlit(MeshShape::Sphere, {2, 0, 0}, {1, 0, 0}, 0.8f); // in plain view
    struct Case { bool showThrough; Color hidden; };
    // Without the flag the box hides the ball and the pixel is pure blue. With it, the silhouette
    // covers the box at 70 %: 0.7 red plus 0.3 blue.
    const Case cases[] = {{false, {0, 0, 1}}, {true, {0.7f, 0, 0.3f}}};
    for (const Case& c : cases) {
        // The uncovered ball gets the flag too, proving that a silhouette must not tint parts that
        // are already visible.
        ball.showThroughOccluders = beside.showThroughOccluders = c.showThrough;
        Picture p = Frame();
        Vec3 at = cam->WorldToScreenPoint({0, 0, 0});
        EXPECT_TRUE(Near(p.At(at.x, at.y), c.hidden, 0.04f)) << "behind the box, showThrough " << c.showThrough;
        Vec3 seen = cam->WorldToScreenPoint({2, 0, 0});
        EXPECT_TRUE(Near(p.At(seen.x, seen.y), {1, 0, 0})) << "in plain view it is itself, showThrough " << c.showThrough;
    }
}

TEST_F(Gl, MultisamplingSmoothsEdgesWhereTheContextOffersIt) {
    if (gl->renderer->Samples() < 2) GTEST_SKIP() << "this GL context offers no multisampling";
    // Black sky and a white unlit box leave only edges to produce grey, so one channel is enough
    // to count blended pixels.
    auto black = std::make_shared<SkyMaterial>();
    black->top = black->horizon = black->bottom = {0, 0, 0, 1};
    RenderSettings::SetSky(scene, black);
    cam->GetTransform().SetPosition({0, 0, -6});
    cam->projection = Projection::Orthographic;
    cam->orthographicSize = 3;
    MeshRenderer& box = Unlit(MeshShape::Box, {0, 0, 0}, {1, 1, 1}, 2.0f);
    // Edges parallel to the pixel grid could fall exactly between pixels and leave nothing to
    // blend.
    box.Object().GetTransform().SetEulerAngles({0, 0, 17}); // slanted edges
    Picture p = Frame();
    int between = 0, white = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float v = p.At(static_cast<float>(x), static_cast<float>(y)).r;
            // Each comparison adds 0 or 1, so dim pixels count in neither total.
            between += v > 0.1f && v < 0.9f;
            white += v >= 0.9f;
        }
    EXPECT_GT(white, 1000) << "the box is drawn";
    EXPECT_GT(between, 100) << "its slanted edges are blended with the background";
}

// A replay shows a recorded screen in a window of another size: the interface, laid out
// for the recorded screen's pixels, lands on the surface where it would on that screen,
// clip rectangles included.
TEST_F(Gl, AnInterfaceLaidOutForALargerScreenFillsTheSurfaceTheSameWay) {
    cam->GetTransform().SetPosition({0, 0, -5});
    const float sw = 2.0f * kW, sh = 2.0f * kH; // the recorded screen
    // The input size is 540 x 960 while the surface stays 270 x 480, so overlay positions must be
    // halved: the panel from 460 to 540 lands at 230 to 270.
    Input::SetScreenSize(static_cast<int>(sw), static_cast<int>(sh));
    Overlay2D& o = FrameOverlay();
    o.Clear();
    AddQuad(o, sw - 80, sh - 80, sw, sh, 0x0000FFFFu); // a blue panel in the top-right corner
    AddQuad(o, 0, 0, sw, 80, 0xFF0000FFu);             // a red bar along the bottom, clipped to its left half
    o.commands.push_back({nullptr, 0, 6});
    OverlayCommand clipped{nullptr, 6, 6};
    clipped.clip = true;
    clipped.clipX = 0;
    clipped.clipY = 0;
    // The clip ends at x = 270 in recorded pixels, hence at 135 on the surface. The bar is sampled
    // at 67.5 and 202.5, one on each side.
    clipped.clipW = sw / 2;
    clipped.clipH = sh;
    o.commands.push_back(clipped);
    Picture p = Frame();
    // The size is shared beyond this fixture, so it goes back as soon as the frame has been read.
    Input::SetScreenSize(kW, kH);
    EXPECT_TRUE(Near(p.At(kW - 10, kH - 10), {0, 0, 1})) << "the corner panel is on the surface";
    // At x = 220 an unshrunk 80 pixel panel would still be blue, while the halved one starts at
    // 230.
    EXPECT_FALSE(Near(p.At(kW - 50, kH - 50), {0, 0, 1})) << "at half its laid-out size";
    EXPECT_TRUE(Near(p.At(kW / 4.0f, 20), {1, 0, 0})) << "the bar inside its clip";
    EXPECT_FALSE(Near(p.At(kW * 0.75f, 20), {1, 0, 0})) << "the clip scaled with it";
}

TEST_F(Gl, ScreenshotWritesAPng) {
    Picture p = Frame();
    // The process id keeps test runs going on at the same time from writing the same file.
    std::string path = ::testing::TempDir() + "dravik_shot_" + std::to_string(::getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(WritePng(path, p.rgba, p.w, p.h, error)) << error;
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    // A PNG starts with the byte 0x89 and then the letters PNG, so the comparison skips one byte.
    // The zeroed buffer makes a short read fail.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", p.rgba, p.w, p.h, error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
}

TEST(RealWindow, XdotoolClickReachesTheGameAtThePointerPosition) {
    std::string why;
    auto gl = Testing::OpenWindow(kW, kH, why, /*requireX=*/true);
    if (!gl) GTEST_SKIP() << "needs a real X window: " << why;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    uint64_t id = gl->window.NativeWindowId();
    ASSERT_NE(id, 0u);
    int dw = 0, dh = 0;
    gl->window.DrawableSize(dw, dh);
    Input::Reset();
    // Let the window map before clicking into it.
    for (int i = 0; i < 10; ++i) {
        gl->window.PollEvents();
        // Taking the pointer frame each round also drains earlier events, so they cannot pass for
        // the click.
        Input::BeginFrame(gl->window.TakePointerFrame());
    }
    // xdotool counts from the window's top-left corner, so this is 100 right and 200 down.
    std::string cmd = "xdotool mousemove --window " + std::to_string(id) + " 100 200 click 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    bool pressed = false, released = false;
    Vec2 at;
    double until = Window::Seconds() + 10;
    // A click may arrive within a single poll; its release is then reported one frame after the
    // press, so the loop keeps polling until it sees both or time runs out.
    while (!released && Window::Seconds() < until) {
        gl->window.PollEvents();
        Input::BeginFrame(gl->window.TakePointerFrame());
        if (Input::Pressed()) pressed = true, at = Input::Position();
        if (pressed && Input::Released()) released = true;
    }
    ASSERT_TRUE(pressed) << "no press arrived within 10 s";
    EXPECT_TRUE(released);
    EXPECT_NEAR(at.x, 100 * dw / float(kW), 1.5f);
    // The y axis is flipped: 200 from the top is 280 from the bottom, scaled by drawable size over
    // window size.
    EXPECT_NEAR(at.y, (kH - 200) * dh / float(kH), 1.5f) << "origin at the bottom-left";
    Input::Reset();
}
