// Virtual cameras and the blender: which camera is live, blends, bodies, extensions,
// and loading them from a scene file.
#include <gtest/gtest.h>

#include "platform/camera/CameraBlender.h"
#include "platform/camera/Register.h"
#include "platform/core/Input.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

constexpr float kFrame = 0.02f; // frames of one physics step keep the arithmetic exact

// A scene with the rendering camera and the blender on one object, and a bare object to follow.
// The scene owns them all; the pointers here are for looking only and last as long as the object
// they name.
struct Rig : ::testing::Test {
    Scene scene;
    Camera* cam = nullptr;
    CameraBlender* blender = nullptr;
    SceneObject* target = nullptr;

    void SetUp() override {
        // The screen size is static state shared between tests, so each test sets it again: a
        // portrait screen with an aspect of 0.5625.
        Input::SetScreenSize(540, 960);
        SceneObject& c = scene.CreateObject("Main Camera");
        cam = &c.AddComponent<Camera>();
        blender = &c.AddComponent<CameraBlender>();
        target = &scene.CreateObject("Ball");
    }
    // Body None leaves the camera where it is placed; tests that need a moving body set one
    // afterwards. The object is active from the start, so the order of these calls is also the
    // order of activation that settles ties.
    VirtualCamera& MakeVcam(const char* name, int priority, Vec3 at) {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto& v = o.AddComponent<VirtualCamera>();
        v.priority = priority;
        v.body = CameraBody::None;
        return v;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.RunFrame(kFrame);
    }
    // Where the rendering camera ended up, after blending and extensions, not where a virtual
    // camera stands.
    Vec3 CamPos() const { return cam->GetTransform().Position(); }
};

} // namespace

TEST_F(Rig, LiveCameraIsHighestPriorityThenLastActivated) {
    VirtualCamera& low = MakeVcam("Low", 5, {0, 0, 0});
    VirtualCamera& high = MakeVcam("High", 20, {10, 0, 0});
    Frames(1);
    EXPECT_EQ(blender->LiveCamera(), &high);
    EXPECT_EQ(CamPos(), Vec3(10, 0, 0)) << "the first live camera is a cut, not a blend";

    VirtualCamera& tie = MakeVcam("Tie", 20, {20, 0, 0});
    Frames(1);
    EXPECT_EQ(blender->LiveCamera(), &tie) << "a tie goes to the camera activated last";

    // Off and on again with no frame between: the activation itself must count, not a change
    // noticed from one frame to the next.
    high.Object().SetActive(false);
    high.Object().SetActive(true);
    Frames(1);
    EXPECT_EQ(blender->LiveCamera(), &high) << "reactivating makes it the latest again";

    high.Object().SetActive(false);
    tie.Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(blender->LiveCamera(), &low);
    low.Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(blender->LiveCamera(), nullptr);
}

TEST_F(Rig, ChangeBlendsOverHalfASecondWithEaseInOut) {
    VirtualCamera& a = MakeVcam("A", 10, {0, 0, 0});
    a.lens.orthographicSize = 4;
    VirtualCamera& b = MakeVcam("B", 10, {0, 0, 0});
    // Switched off before the first frame, so A goes live first. With equal priorities, B then
    // wins as soon as it is activated.
    b.Object().SetActive(false);
    b.GetTransform().SetPosition({10, 0, 0});
    b.lens.orthographicSize = 8;
    Frames(1);
    ASSERT_EQ(blender->LiveCamera(), &a);

    b.Object().SetActive(true);
    Frames(1); // the change is seen: blend weight 0
    EXPECT_EQ(blender->LiveCamera(), &b) << "the live camera switches at once; only the view blends";
    EXPECT_TRUE(blender->IsBlending());
    EXPECT_NEAR(CamPos().x, 0, 1e-4f);

    // 0.1 s is a fifth of the blend, and the expected position comes from the same easing function
    // applied to 0.2.
    Frames(5); // 0.1 s of 0.5: eased 0.104
    EXPECT_NEAR(CamPos().x, 10 * EaseInOut(0.2f), 1e-3f);
    EXPECT_LT(CamPos().x, 2.0f) << "ease-in starts slowly";
    // Three frames of 0.05 s on top of 0.1 s reach 0.25 s. The easing is symmetric, so halfway in
    // time is halfway in value: x at 5, and the size at 6, between 4 and 8.
    for (int i = 0; i < 3; ++i) scene.RunFrame(0.05f); // 0.25 s: halfway
    EXPECT_NEAR(CamPos().x, 5, 1e-3f);
    EXPECT_NEAR(cam->orthographicSize, 6, 1e-3f) << "the lens blends too";
    // 13 more frames of 0.02 s pass the 0.5 s mark, after which the view must equal B's exactly.
    Frames(13); // 0.51 s
    EXPECT_FALSE(blender->IsBlending());
    EXPECT_EQ(CamPos(), Vec3(10, 0, 0));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8);
}

TEST_F(Rig, ChangeDuringABlendStartsFromWhereTheCameraIs) {
    MakeVcam("A", 10, {0, 0, 0});
    VirtualCamera& b = MakeVcam("B", 20, {10, 0, 0});
    b.Object().SetActive(false);
    Frames(1);
    b.Object().SetActive(true);
    Frames(1);
    for (int i = 0; i < 5; ++i) scene.RunFrame(0.05f); // halfway to B
    ASSERT_NEAR(CamPos().x, 5, 1e-3f);
    // With B gone, A is live again, and the new blend has to begin at x = 5, not at B's own place.
    b.Object().SetActive(false); // back to A from the middle
    Frames(1);
    EXPECT_NEAR(CamPos().x, 5, 1e-3f) << "no jump when the target changes mid-blend";
    // The frame above had weight 0, so 26 frames give 0.52 s, enough to finish a whole blend of
    // 0.5 s.
    Frames(26);
    EXPECT_NEAR(CamPos().x, 0, 1e-4f);
}

TEST_F(Rig, FollowBodyKeepsItsOffsetWithDamping) {
    VirtualCamera& v = MakeVcam("TopDown", 10, {0, 0, 0});
    v.body = CameraBody::Follow;
    v.follow = target;
    v.followBody.offset = {0, 10, -6};
    Frames(1);
    EXPECT_EQ(CamPos(), Vec3(0, 10, -6)) << "a new camera starts at its target";

    // With the target at z = 5 and an offset of -6, the camera belongs at -1.
    target->GetTransform().SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_EQ(CamPos(), Vec3(0, 10, -1)) << "no damping: exact offset every frame";

    v.followBody.damping = 0.2f;
    // The goal is now z = 9, starting from -1; a single damped frame must land strictly between
    // the two.
    target->GetTransform().SetPosition({0, 0, 15});
    Frames(1);
    float z = CamPos().z;
    EXPECT_GT(z, -1.0f);
    EXPECT_LT(z, 9.0f) << "damped: lags behind";
    // Two seconds, ten times the damping time, so what is left of the lag is below the tolerance.
    Frames(100);
    EXPECT_NEAR(CamPos().z, 9, 1e-3f) << "and catches up";
}

TEST_F(Rig, OrbitalBodyTurnsWithItsAxisAndLooksAtTheTarget) {
    VirtualCamera& v = MakeVcam("Win", 100, {0, 0, 0});
    v.body = CameraBody::Orbital;
    v.follow = target;
    v.orbital.offset = {0, 0, -5};
    v.orbital.speed = 90;
    Frames(1);
    EXPECT_EQ(CamPos(), Vec3(0, 0, -5)) << "axis 0 stays put";
    // The axis is the input that drives the turn: 1 for one second at 90 degrees per second is a
    // quarter turn, taking the offset from (0, 0, -5) to (-5, 0, 0). The target at the origin then
    // lies towards +x.
    v.GetOrbitalBody()->axisValue = 1;
    Frames(50); // one second at 90 degrees per second
    Vec3 p = CamPos();
    EXPECT_NEAR(p.x, -5, 1e-3f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
    Vec3 fwd = cam->GetTransform().Forward();
    EXPECT_NEAR(fwd.x, 1, 1e-3f) << "it looks at its target";
    // A camera whose body is of another kind has no orbital body to hand out, so callers have to
    // expect null.
    EXPECT_EQ(MakeVcam("Plain", 0, {}).GetOrbitalBody(), nullptr);
}

TEST_F(Rig, OffsetExtensionShiftsAlongTheCameraRight) {
    VirtualCamera& v = MakeVcam("TopDown", 10, {0, 10, 0});
    // After this turn the camera's right is no longer the world's x axis, so a shift wrongly made
    // in world space would fail the check along the camera's right.
    v.GetTransform().SetEulerAngles({90, 90, 0}); // looking down, turned to +x
    auto& offset = v.Object().AddComponent<CameraOffset>();
    offset.offset = {3, 0, 0};
    Frames(1);
    Vec3 right = cam->GetTransform().Right();
    Vec3 shift = CamPos() - Vec3(0, 10, 0);
    EXPECT_NEAR(Vec3::Dot(shift, right), 3, 1e-4f);
    EXPECT_NEAR(v.GetTransform().Position().x, 0, 1e-5f) << "the camera's own placement is untouched";
}

// The camera keeps its offset extensions between frames; one destroyed (at once, or at
// the end of the frame) stops shifting it and is never read again (the sanitizer build
// catches a kept pointer to it), while the others on the object still count.
TEST_F(Rig, DestroyedOffsetExtensionsAreLetGo) {
    blender->blendTime = 0; // the second camera takes over at once
    for (bool immediate : {true, false}) {
        // The first round's camera stays in the scene, so the second gets priority 11 over its 10
        // to go live.
        VirtualCamera& v = MakeVcam(immediate ? "Now" : "Later", 10 + (immediate ? 0 : 1), {0, 0, 0});
        auto& kept = v.Object().AddComponent<CameraOffset>();
        kept.offset = {0, 1, 0};
        auto& gone = v.Object().AddComponent<CameraOffset>();
        gone.offset = {0, 2, 0};
        // Both extensions count, and their offsets add up: 1 + 2 = 3.
        Frames(2);
        EXPECT_NEAR(CamPos().y, 3, 1e-5f) << immediate;
        if (immediate) scene.DestroyImmediate(gone);
        else scene.Destroy(gone);
        // Destroy takes effect at the end of a frame, so the first frame may still see the
        // extension; the second may not.
        Frames(2);
        EXPECT_NEAR(CamPos().y, 1, 1e-5f) << immediate;
    }
}

// A lens with a least half-width opens up on screens too narrow for it and keeps its
// own size on broader ones; the camera it drives gets the opened size.
TEST(CameraFile, LensOpensUpToKeepItsLeastHalfWidth) {
    // The loader finds components by type name, so the camera types have to be registered before a
    // file is read.
    RegisterCameraComponents();
    struct Case { int w, h; float size; };
    // The size needed is 6.75 divided by the aspect, and the larger of that and the lens's own
    // size wins. At 1600x1920 the aspect is 0.833 and the need is 8.1, so 10 stays.
    const Case cases[] = {
        {1080, 1920, 12.0f},          // 9:16: 6.75 / 0.5625
        {1080, 2520, 6.75f * 2520 / 1080}, // 9:21: taller still
        {1920, 1080, 10.0f},          // landscape: the lens's own size shows more than enough
        {1600, 1920, 10.0f},
    };
    for (const Case& c : cases) {
        Input::SetScreenSize(c.w, c.h);
        Scene scene;
        Json file = Json::parse(R"({"objects": [
          {"name": "Cam", "components": [{"type": "Camera", "projection": "Orthographic"}, {"type": "CameraBlender"}]},
          {"name": "V", "components": [{"type": "VirtualCamera", "body": "None",
                                        "lens": {"orthographicSize": 10, "minHalfWidth": 6.75}}]}]})");
        LoadResult r = SceneFile::LoadJson(scene, file, "scenes/lens.json");
        ASSERT_TRUE(r) << r.error;
        scene.RunFrame(kFrame);
        Camera* cam = scene.FindFirst<Camera>();
        EXPECT_NEAR(cam->orthographicSize, c.size, 1e-3f) << c.w << "x" << c.h;
        // The rule behind the table: half height times aspect is the half width shown, and it
        // never falls below 6.75 beyond rounding.
        EXPECT_GE(cam->orthographicSize * cam->Aspect(), 6.75f - 1e-3f) << c.w << "x" << c.h;
    }
    // The screen size outlives the scene, so it is put back for the tests that follow.
    Input::Reset();
}

TEST(CameraFile, VirtualCamerasLoadFromASceneFile) {
    RegisterCameraComponents();
    Scene scene;
    Json file = Json::parse(R"({"objects": [
      {"name": "Ball", "position": [1, 0, 4]},
      {"name": "Cam", "components": [{"type": "Camera", "projection": "Orthographic", "orthographicSize": 9},
                                     {"type": "CameraBlender", "blendTime": 0.25}]},
      {"name": "TopDown", "components": [
         {"type": "VirtualCamera", "priority": 12, "follow": "Ball", "lookAt": "Ball", "body": "Follow",
          "followBody": {"offset": [0, 8, -8], "damping": 0}, "lens": {"orthographicSize": 7}},
         {"type": "CameraOffset", "offset": [0.5, 0, 0]}]}]})");
    LoadResult r = SceneFile::LoadJson(scene, file, "scenes/test.json");
    ASSERT_TRUE(r) << r.error;
    scene.RunFrame(kFrame);
    auto* blender = scene.FindFirst<CameraBlender>();
    ASSERT_NE(blender->LiveCamera(), nullptr);
    EXPECT_EQ(blender->LiveCamera()->Object().Name(), "TopDown");
    EXPECT_FLOAT_EQ(blender->blendTime, 0.25f);
    // The file gives the camera itself a size of 9; 7 is the live virtual camera's lens, so this
    // shows that the lens was applied.
    EXPECT_FLOAT_EQ(scene.FindFirst<Camera>()->orthographicSize, 7);

    Scene bad;
    // An unknown body name must fail the load, with one line that names both the file and the
    // field.
    Json wrong = Json::parse(R"({"objects": [{"name": "V", "components": [{"type": "VirtualCamera", "body": "Spin"}]}]})");
    LoadResult e = SceneFile::LoadJson(bad, wrong, "scenes/bad.json");
    ASSERT_FALSE(e);
    EXPECT_NE(e.error.find("scenes/bad.json"), std::string::npos) << e.error;
    EXPECT_NE(e.error.find("body"), std::string::npos) << e.error;
    EXPECT_EQ(e.error.find('\n'), std::string::npos);
}

// The blender keeps the camera it drives and the live camera's extensions between
// frames: ones added later are picked up.
TEST_F(Rig, ExtensionsAndCamerasAddedLaterAreUsed) {
    VirtualCamera& v = MakeVcam("Side", 10, {0, 0, 0});
    v.lens.fieldOfView = 40;
    // These frames let the blender settle on its camera and on an empty set of extensions before
    // one is added.
    Frames(2);
    EXPECT_EQ(CamPos(), Vec3(0, 0, 0));
    auto& offset = v.Object().AddComponent<CameraOffset>();
    offset.offset = {0, 2, 0};
    Frames(1);
    EXPECT_NEAR(CamPos().y, 2, 1e-5f);
    // A disabled extension stays on its object but no longer shifts the view.
    offset.SetEnabled(false);
    Frames(1);
    EXPECT_NEAR(CamPos().y, 0, 1e-5f);

    // From here on cam points to a destroyed component and must not be used, which also rules out
    // CamPos. The next frame runs the blender with no camera to drive.
    scene.DestroyImmediate(*cam);
    Frames(1);
    SceneObject& owner = blender->Object();
    Camera& fresh = owner.AddComponent<Camera>();
    // Deliberately unlike the lens's 40, so the check below passes only if the blender wrote to
    // the new camera.
    fresh.fieldOfView = 90;
    Frames(1);
    EXPECT_FLOAT_EQ(fresh.fieldOfView, 40) << "a camera added to the blender's object takes the lens";
}
