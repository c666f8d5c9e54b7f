// The rendering camera: screen conversions and the view frustum.
#include <gtest/gtest.h>

#include "platform/camera/Camera.h"
#include "platform/core/Input.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// One camera on a portrait screen of 540 by 960, which the expected pixels below rely on. Place
// takes its angles in degrees.
struct CameraFixture : ::testing::Test {
    Scene scene;
    Camera* cam = nullptr;
    void SetUp() override {
        Input::SetScreenSize(540, 960);
        SceneObject& o = scene.CreateObject("Camera");
        cam = &o.AddComponent<Camera>();
    }
    void Place(Vec3 p, Vec3 euler) {
        cam->GetTransform().SetPosition(p);
        cam->GetTransform().SetEulerAngles(euler);
    }
};

// Compares each axis on its own, so a failure shows which one is off; the text names the case.
void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

TEST_F(CameraFixture, ScreenPointsOfKnownWorldPoints) {
    // Perspective, 90 degrees: at distance d the half height is d.
    cam->fieldOfView = 90;
    Place({0, 0, 0}, {0, 0, 0});
    float aspect = 540.0f / 960.0f;
    struct Case { const char* name; bool ortho; Vec3 world; Vec3 screen; };
    // Screen points are pixels from the bottom left, with the distance ahead of the camera in z.
    // At distance 10 the half width is 10 * 0.5625 = 5.625, so that x lands on pixel 540. In the
    // orthographic rows the half height is 5 at every distance, so y = -5 lands on 0.
    const Case cases[] = {
        {"ahead is the centre", false, {0, 0, 10}, {270, 480, 10}},
        {"top edge", false, {0, 10, 10}, {270, 960, 10}},
        {"right edge (+x is screen right)", false, {10 * aspect, 0, 10}, {540, 480, 10}},
        {"ortho keeps size with distance", true, {5 * aspect, -5, 50}, {540, 0, 50}},
        {"ortho behind has negative z", true, {0, 0, -3}, {270, 480, -3}},
    };
    for (const Case& c : cases) {
        cam->projection = c.ortho ? Projection::Orthographic : Projection::Perspective;
        cam->orthographicSize = 5;
        Vec3 s = cam->WorldToScreenPoint(c.world);
        ExpectNear(s, c.screen, 0.01f, c.name);
        // The point goes back with its own z, as the depth is what makes the way back to the world
        // unique.
        ExpectNear(cam->ScreenToWorldPoint(s), c.world, 1e-3f, c.name);
    }
}

TEST_F(CameraFixture, ConversionsAgreeWithTheGpuMatrices) {
    // A camera above and behind, looking down the pitch, as the game frames it.
    Place({2, 12, -8}, {50, 10, 0});
    for (Projection p : {Projection::Perspective, Projection::Orthographic}) {
        cam->projection = p;
        cam->orthographicSize = 7;
        Mat4 vp = cam->ViewProjection();
        for (Vec3 w : {Vec3{0, 0, 0}, Vec3{3, 1, 6}, Vec3{-4, 0, 20}}) {
            Vec3 ndc = vp.MultiplyPoint(w);
            Vec3 s = cam->WorldToScreenPoint(w);
            // Clip coordinates run from -1 to 1 across the screen, so 0 maps to pixel 270 and 1 to
            // 540. Depth is left out, since z means different things in the two spaces.
            EXPECT_NEAR(s.x, (ndc.x + 1) * 0.5f * 540, 0.05f);
            EXPECT_NEAR(s.y, (ndc.y + 1) * 0.5f * 960, 0.05f);
            ExpectNear(cam->ScreenToWorldPoint(s), w, 2e-3f, "round trip");
        }
    }
}

TEST_F(CameraFixture, FrustumVisibility) {
    Place({0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 60;
    cam->nearClip = 0.5f;
    cam->farClip = 100;
    struct Case { const char* name; Bounds b; bool visible; };
    // Bounds takes a centre and a full size. The half width at distance 10 is 10 * 0.5625 * tan
    // 30° = 3.25; the box just over the side edge is centred at 3.65 and reaches in to 3.15, so a
    // sliver of it shows. The one across the far plane spans 98 to 102 around a limit of 100.
    const Case cases[] = {
        {"in front", Bounds({0, 0, 10}, {1, 1, 1}), true},
        {"behind", Bounds({0, 0, -10}, {1, 1, 1}), false},
        {"beyond the far plane", Bounds({0, 0, 150}, {1, 1, 1}), false},
        {"across the far plane", Bounds({0, 0, 100}, {1, 1, 4}), true},
        {"far to the side", Bounds({30, 0, 10}, {1, 1, 1}), false},
        {"just over the side edge", Bounds({10 * 0.5625f * 0.57735f + 0.4f, 0, 10}, {1, 1, 1}), true},
        {"above the top", Bounds({0, 20, 10}, {1, 1, 1}), false},
        {"around the eye", Bounds({0, 0, 0}, {4, 4, 4}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsVisible(*cam, c.b), c.visible) << c.name;

    cam->projection = Projection::Orthographic;
    cam->orthographicSize = 5;
    // The box spans 4.3 to 5.3 against a half height of 5, so it is partly in view; the one below
    // starts at 5.5 and is wholly out.
    EXPECT_TRUE(IsVisible(*cam, Bounds({0, 4.8f, 90}, {1, 1, 1}))) << "ortho keeps its width far away";
    EXPECT_FALSE(IsVisible(*cam, Bounds({0, 6, 10}, {1, 1, 1}))) << "ortho top";
}

TEST(Bounds, TransformedByRotationAndScale) {
    Bounds unit({0, 0, 0}, {1, 1, 1});
    // Scale applies first, then the turn, then the move, so the box is stretched to 2 along its
    // own x before it is turned.
    Bounds b = unit.Transformed(Mat4::TRS({1, 2, 3}, Quat::Euler(0, 45, 0), {2, 1, 1}));
    EXPECT_NEAR(b.center.x, 1, 1e-5f);
    EXPECT_NEAR(b.center.z, 3, 1e-5f);
    // A 2x1 footprint turned 45 degrees spans (2 + 1) / sqrt(2) each way.
    EXPECT_NEAR(b.extents.x, b.extents.z, 1e-5f);
    // Extents are half sizes, hence the doubling: each is (1 + 0.5) / sqrt(2) = 1.06, and the full
    // span is 2.12.
    EXPECT_NEAR(b.extents.x * 2, 3 / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
}
