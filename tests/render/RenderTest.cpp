// The renderer's CPU side, headless: the pointer frames the window hands to Input,
// mesh sizes, renderer fields and bounds, the draw list's culling, batching and order,
// and sky materials.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Input.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Pointer.h"
#include "platform/render/Register.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

// Checks what the renderer would be given, as plain data, without opening a window. Scenes are
// built in code or loaded from JSON, and a draw list built from them holds one instance array plus
// batches that are ranges into it, so the tests follow a batch's first and count to reach matrices
// and colours. The World fixture supplies the scene, camera and screen size for those tests.
// Pointer input and the resource root are shared state, so tests reset or set them before use.
TEST(Pointer, EventsBecomeHeldPressedAndReleasedPerFrame) {
    // Each frame: the events seen, then what the game reads.
    enum Ev { D, M, U };
    // One row of the table: the events fed in before the frame ends, then the three answers
    // expected after it.
    struct Frame { std::vector<Ev> events; bool held, pressed, released; };
    const std::vector<Frame> frames = {
        {{}, false, false, false},
        {{D}, true, true, false},
        {{M}, true, false, false},
        {{U}, false, false, true},
        {{D, U}, true, true, false},   // a tap inside one frame is still a press...
        {{}, false, false, true},      // ...released the frame after
        {{D, U, D}, true, true, false},
        {{}, true, false, false},
        {{U, D}, true, false, false},  // up and down again: still held, no new press
        {{U}, false, false, true},
    };
    Input::Reset();
    PointerTracker t;
    // Moves by 10 with every event, so each one has its own position and the check can tell
    // whether the latest was kept.
    float x = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (Ev e : frames[i].events) {
            x += 10;
            if (e == D) t.Down({x, 5});
            if (e == M) t.Move({x, 5});
            if (e == U) t.Up({x, 5});
        }
        // The frame is closed even when no event came, because that is how a release held back
        // from a quick tap gets delivered.
        Input::BeginFrame(t.EndFrame());
        EXPECT_EQ(Input::Held(), frames[i].held) << "frame " << i;
        EXPECT_EQ(Input::Pressed(), frames[i].pressed) << "frame " << i;
        EXPECT_EQ(Input::Released(), frames[i].released) << "frame " << i;
        // The position is that of the last event even when its release is delayed: after the tap
        // in frame 4 it is 50, and it stays 50 in the empty frame 5.
        EXPECT_FLOAT_EQ(Input::Position().x, x) << "frame " << i;
    }
    Input::Reset();
}

TEST(Meshes, UnitSizes) {
    // Expected corners of the mesh before any transform. Capsule and cylinder are 2 tall, the box
    // and sphere 1, and the plane has no thickness.
    struct Case { MeshShape shape; Vec3 min, max; };
    const Case cases[] = {
        {MeshShape::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {MeshShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {MeshShape::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {MeshShape::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {MeshShape::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {MeshShape::GoalFrame, {-0.53f, 0, -0.03f}, {0.53f, 1.03f, 0.43f}},
    };
    for (const Case& c : cases) {
        const MeshData& m = BuiltinMesh(c.shape);
        ASSERT_GT(m.TriangleCount(), 0);
        // An index past the vertex array would make a draw read outside its buffer.
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        Vec3 lo = m.bounds.Min(), hi = m.bounds.Max();
        for (int k = 0; k < 3; ++k) {
            // Indexing from x reaches y and z, which relies on the vector keeping its three floats
            // side by side.
            EXPECT_NEAR((&lo.x)[k], (&c.min.x)[k], 2e-3f) << static_cast<int>(c.shape) << " axis " << k;
            EXPECT_NEAR((&hi.x)[k], (&c.max.x)[k], 2e-3f) << static_cast<int>(c.shape) << " axis " << k;
        }
        for (const MeshVertex& v : m.vertices) EXPECT_NEAR(Vec3(v.nx, v.ny, v.nz).Length(), 1, 1e-3f);
    }
}

TEST(MeshRendererFile, FieldsLoadAndBoundsFollowTheTransform) {
    // Registration comes first so that the loader can match the type name in the file to a
    // component.
    RegisterRenderComponents();
    Scene scene;
    // The parent doubles everything and sits at z = 10; the child is turned 90 degrees about y and
    // stretched by 3 along its own z, so a wrong order of scale and rotation shows up in the
    // bounds.
    Json file = Json::parse(R"({"objects": [{"name": "Team", "scale": [2, 2, 2], "position": [0, 0, 10], "children": [
      {"name": "Body", "position": [1, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 3], "components": [
        {"type": "MeshRenderer", "mesh": "Capsule", "color": "#FF8000", "lit": false, "emissive": 0.5,
         "transparent": true, "blobShadow": true, "sortingOrder": 3}]}]}]})");
    LoadResult r = SceneFile::LoadJson(scene, file, "levels/test.json");
    ASSERT_TRUE(r) << r.error;
    auto* mr = scene.FindFirst<MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->mesh, MeshShape::Capsule);
    // The 80 in the middle of the hex colour is 128, so green is 128 / 255, about 0.502.
    EXPECT_NEAR(mr->color.g, 128 / 255.0f, 1e-3f);
    EXPECT_FALSE(mr->lit);
    EXPECT_TRUE(mr->transparent && mr->blobShadow);
    EXPECT_EQ(mr->sortingOrder, 3);
    Bounds b = mr->WorldBounds();
    // Parent scale 2: centre (2, 2, 10); the local z-scale 3 turned onto x: 2 * 3 * 0.5.
    EXPECT_NEAR(b.center.x, 2, 1e-4f);
    EXPECT_NEAR(b.center.y, 2, 1e-4f);
    EXPECT_NEAR(b.extents.x, 3, 1e-3f);
    // The capsule's half height 1 times the parent's scale 2.
    EXPECT_NEAR(b.extents.y, 2, 1e-3f);
    // The turn also carries the local x half width onto z: 0.5 * 1 * 2 = 1.
    EXPECT_NEAR(b.extents.z, 1, 1e-3f);

    Scene bad;
    // An unknown mesh name must fail the load, and the message must give both the file and the
    // accepted names.
    LoadResult e = SceneFile::LoadJson(
        bad, Json::parse(R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", "mesh": "Torus"}]}]})"),
        "levels/bad.json");
    ASSERT_FALSE(e);
    EXPECT_NE(e.error.find("levels/bad.json"), std::string::npos) << e.error;
    EXPECT_NE(e.error.find("GoalFrame"), std::string::npos) << "names what was expected: " << e.error;
}

namespace {
// The camera keeps its default pose at the origin looking along +z, so an object's z is its depth
// until a test moves the camera.
struct World : ::testing::Test {
    Scene scene;
    Camera* cam = nullptr;
    void SetUp() override {
        // No window exists to supply a size, and the camera's view needs a width to height ratio
        // for culling.
        Input::SetScreenSize(540, 960);
        SceneObject& c = scene.CreateObject("Camera");
        cam = &c.AddComponent<Camera>();
        // Fixes the far plane so that the box placed at z = 500 is certainly beyond it.
        cam->farClip = 100;
    }
    MeshRenderer& Add(MeshShape shape, Vec3 at, int order = 0, bool transparent = false) {
        SceneObject& o = scene.CreateObject("R");
        o.GetTransform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = shape;
        r.sortingOrder = order;
        r.transparent = transparent;
        return r;
    }
};
} // namespace

TEST_F(World, DrawListCullsBatchesAndOrders) {
    // Depths run from 5 to 29, all well inside the view.
    for (int i = 0; i < 49; ++i) Add(MeshShape::Sphere, {0, 0, 5.0f + i * 0.5f}); // preview dots
    // Boxes and capsules alternate, ten of each, so one batch per mesh is possible only if the
    // list groups them and does not just merge neighbours.
    for (int i = 0; i < 20; ++i) Add(i % 2 ? MeshShape::Box : MeshShape::Capsule, {1, 0, 10.0f + i});
    Add(MeshShape::Box, {0, 0, -10});  // behind the camera
    Add(MeshShape::Box, {0, 0, 500}); // past the far plane
    MeshRenderer& nearGlass = Add(MeshShape::Sphere, {0, 0, 3}, 0, true);
    MeshRenderer& farGlass = Add(MeshShape::Sphere, {0, 0, 30}, 0, true);
    MeshRenderer& overlayGlass = Add(MeshShape::Sphere, {0, 0, 50}, 5, true);
    Add(MeshShape::Box, {0, 1, 20}).SetEnabled(false);

    DrawList list;
    list.Build(scene);
    ASSERT_TRUE(list.hasCamera);
    // 49 spheres, 20 mixed shapes, 2 out of view and 3 glass make 74. The disabled box is not
    // counted at all, not even as culled.
    EXPECT_EQ(list.stats.renderers, 74);
    EXPECT_EQ(list.stats.culled, 2);
    EXPECT_EQ(list.opaque.size(), 3u) << "one instanced call per mesh, however many objects";
    uint32_t drawn = 0;
    for (auto& b : list.opaque) drawn += b.count;
    EXPECT_EQ(drawn, 69u);

    // Transparent: by sorting order, then far to near.
    ASSERT_EQ(list.transparent.size(), 1u) << "consecutive spheres share a call";
    // The three glass spheres are created near, far, overlay but must come out far, near, overlay.
    ASSERT_EQ(list.transparent[0].count, 3u);
    // The matrix is stored by columns with the translation in elements 12 to 14, so element 14 is
    // z.
    auto zOf = [&](uint32_t i) { return list.instances[list.transparent[0].first + i].model[14]; };
    EXPECT_FLOAT_EQ(zOf(0), farGlass.GetTransform().Position().z);
    EXPECT_FLOAT_EQ(zOf(1), nearGlass.GetTransform().Position().z);
    // At z = 50 it is the farthest of the three, so depth alone would put it first; its sorting
    // order of 5 outranks that.
    EXPECT_FLOAT_EQ(zOf(2), overlayGlass.GetTransform().Position().z) << "a higher sorting order draws last";

    RenderStats s = list.MeshStats();
    // Three opaque batches plus one transparent batch.
    EXPECT_EQ(s.drawCalls, 4);
    // 52 spheres are the 49 opaque ones and the 3 of glass; culled and disabled boxes add no
    // triangles.
    EXPECT_EQ(s.triangles, 52 * BuiltinMesh(MeshShape::Sphere).TriangleCount() + 10 * BuiltinMesh(MeshShape::Box).TriangleCount() +
                               10 * BuiltinMesh(MeshShape::Capsule).TriangleCount());
}

// The list keeps its room from frame to frame: building it again gives the same frame,
// not one with the last frame's leftovers, and ties keep the order renderers were made in.
TEST_F(World, DrawListBuiltAgainIsTheSameAndTiesKeepCreationOrder) {
    // These pointers are kept while more objects are created, so components must stay at their
    // addresses as the scene grows.
    std::vector<MeshRenderer*> glass;
    for (int i = 0; i < 6; ++i) {
        // x cycles through -1, 0, 1 at the same z. Depth must therefore be measured along the view
        // direction: by straight distance the middle ones would be nearer, 10 against 10.05, and
        // the order would change.
        MeshRenderer& r = Add(MeshShape::Box, {static_cast<float>(i % 3) - 1, 0, 10}, 0, true); // equal depths
        // Red rises by 0.1 per object and serves as a label to recognise each one in the sorted
        // list.
        r.color = Color(0.1f * static_cast<float>(i), 0, 0, 0.5f);
        r.showThroughOccluders = i % 2 == 0;
        glass.push_back(&r);
    }
    for (int i = 0; i < 4; ++i) Add(MeshShape::Capsule, {0, 0, 12.0f + i}).blobShadow = true;
    Add(MeshShape::Sphere, {0, 0, 12});

    DrawList list;
    list.Build(scene);
    // A copy, because the next build overwrites the list's own array.
    const std::vector<DrawInstance> first = list.instances;
    const size_t opaque = list.opaque.size(), shadows = list.shadows.size(), silhouettes = list.silhouettes.size();
    ASSERT_EQ(list.transparent.size(), 1u);
    ASSERT_EQ(list.transparent[0].count, 6u);
    // Same depth, same order: drawn in the order they were made (a stable sort's order).
    for (uint32_t i = 0; i < 6; ++i) {
        const float red = list.instances[list.transparent[0].first + i].color[0];
        EXPECT_FLOAT_EQ(red, glass[i]->color.r) << "tie " << i;
    }

    for (int frame = 0; frame < 3; ++frame) {
        list.Build(scene);
        // Checked with ASSERT, since the byte comparison below would otherwise read past the
        // shorter array.
        ASSERT_EQ(list.instances.size(), first.size()) << "frame " << frame;
        // Comparing bytes also demands the same order, so a reshuffled but equivalent list fails.
        EXPECT_EQ(std::memcmp(list.instances.data(), first.data(), first.size() * sizeof(DrawInstance)), 0);
        EXPECT_EQ(list.opaque.size(), opaque);
        EXPECT_EQ(list.shadows.size(), shadows);
        EXPECT_EQ(list.silhouettes.size(), silhouettes);
    }
    glass[0]->SetEnabled(false);
    list.Build(scene);
    EXPECT_EQ(list.transparent[0].count, 5u);
    // Objects with an even number have the show-through flag, so the first one owns two instances,
    // and disabling it removes both.
    EXPECT_EQ(list.instances.size(), first.size() - 2) << "its glass and its silhouette go";
}

TEST_F(World, BlobShadowsAreOneCallAndFadeWithHeight) {
    MeshRenderer& low = Add(MeshShape::Sphere, {0, 0.5f, 10});
    MeshRenderer& high = Add(MeshShape::Sphere, {1, 3, 10});
    MeshRenderer& gone = Add(MeshShape::Sphere, {2, 9, 10});
    // The spheres' centres are at heights 0.5, 3 and 9; the last is beyond the reach of a shadow
    // and leaves two.
    low.blobShadow = high.blobShadow = gone.blobShadow = true;
    // Raised and tilted down so that the ground under the spheres is in view.
    cam->GetTransform().SetPosition({0, 5, 0});
    cam->GetTransform().SetEulerAngles({20, 0, 0});
    DrawList list;
    list.Build(scene);
    ASSERT_EQ(list.shadows.size(), 1u);
    ASSERT_EQ(list.shadows[0].count, 2u) << "a shadow too far below its object is dropped";
    const DrawInstance& a = list.instances[list.shadows[0].first];
    const DrawInstance& b = list.instances[list.shadows[0].first + 1];
    // Element 3 of the colour is alpha. The first instance has to belong to the low sphere, whose
    // shadow is the stronger one.
    EXPECT_GT(a.color[3], b.color[3]);
    // Element 13 is the height. Sitting 0.02 above ground level keeps the shadow from fighting
    // with a floor at 0 for the same depth.
    EXPECT_NEAR(a.model[13], 0.02f, 1e-4f) << "on the ground";
}

TEST(Sky, LoadsFromTheDataFolderAndRejectsBadFiles) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("dravik_sky_" + std::to_string(::getpid()));
    fs::create_directories(root / "skies");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // loaded. This one mixes hex strings and a number array to cover both colour forms.
    std::ofstream(root / "skies" / "good.json") << R"({"top": "#FF0000", "horizon": [0, 1, 0], "bottom": "#0000FF"})";
    // The three bad files fail at different stages: a value that is no colour, a misspelt key, and
    // JSON that stops too early.
    std::ofstream(root / "skies" / "badcolor.json") << R"({"top": "red"})";
    std::ofstream(root / "skies" / "unknown.json") << R"({"topp": "#FF0000"})";
    std::ofstream(root / "skies" / "broken.json") << R"({"top": )";
    Resources::SetRoot(root);

    std::string error;
    auto sky = SkyMaterial::LoadAsset("skies/good", error);
    ASSERT_TRUE(sky) << error;
    // The gradient runs from 0 at the bottom through the horizon at 0.5 to 1 at the top.
    EXPECT_EQ(sky->At(1), Color(1, 0, 0, 1));
    EXPECT_EQ(sky->At(0.5f), Color(0, 1, 0, 1));
    EXPECT_EQ(sky->At(0), Color(0, 0, 1, 1));

    // Besides the bad files, the list has a name with no file and a path that climbs out of the
    // root.
    for (const char* bad : {"skies/badcolor", "skies/unknown", "skies/broken", "skies/missing", "../outside"}) {
        // Emptied each time, so a message left by the previous case cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(SkyMaterial::LoadAsset(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        // Errors have to fit on one line, even when they come from the JSON parser.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    error.clear();
    // Loaded again because the loop's last message belongs to another path.
    SkyMaterial::LoadAsset("skies/badcolor", error);
    EXPECT_NE(error.find("skies/badcolor"), std::string::npos) << error;
    EXPECT_NE(error.find("top"), std::string::npos) << error;

    Scene scene;
    RenderSettings::SetSky(scene, sky);
    EXPECT_EQ(RenderSettings::Of(scene).Sky().top, Color(1, 0, 0, 1));
    RenderSettings::SetSky(scene, std::shared_ptr<SkyMaterial>());
    EXPECT_EQ(RenderSettings::Of(scene).Sky().top, SkyMaterial().top) << "null restores the default sky";
    fs::remove_all(root);
}

TEST(ShippedSkies, EveryFileUnderDataSkiesLoads) {
    const char* data = std::getenv("DRAVIK_DATA");
    if (!data) GTEST_SKIP() << "DRAVIK_DATA is not set";
    Resources::SetRoot(data);
    auto skies = Resources::List("skies", ".json");
    // With no files found the loop would check nothing and still pass.
    EXPECT_FALSE(skies.empty());
    for (const std::string& path : skies) {
        std::string error;
        EXPECT_TRUE(SkyMaterial::LoadAsset(path, error)) << error;
    }
}

TEST_F(World, ParticlesAreOneCallOfCameraFacingQuadsFarFirst) {
    SceneObject& o = scene.CreateObject("Sparks");
    o.GetTransform().SetPosition({0, 0, 10});
    auto& ps = o.AddComponent<ParticleSystem>();
    // Zero speed leaves the particles where they were emitted, spread by the radius of 2, so their
    // depths differ.
    ps.startSpeed = {0, 0};
    ps.shapeRadius = 2;
    ps.lifetime = {5, 5};
    ps.startColor = {1, 0.5f, 0, 1};
    // Emits at once, so the test needs no scene frame before building the list.
    ps.Emit(30);
    ASSERT_EQ(ps.Particles().size(), 30u);
    DrawList list;
    list.Build(scene);
    ASSERT_EQ(list.particles.size(), 1u);
    ASSERT_EQ(list.particles[0].count, 30u);
    float lastZ = 1e9f;
    for (uint32_t i = 0; i < 30; ++i) {
        const DrawInstance& d = list.instances[list.particles[0].first + i];
        // Equal depths are allowed, with a little room for rounding; a particle farther than the
        // one before it fails.
        EXPECT_LE(d.model[14], lastZ + 1e-5f) << "far first";
        lastZ = d.model[14];
        // The quad's normal (its local y axis) points back at the camera (looking +z).
        EXPECT_LT(d.model[6], -0.99f * Vec3(d.model[4], d.model[5], d.model[6]).Length());
        EXPECT_FLOAT_EQ(d.params[0], 3.0f);
    }
}
