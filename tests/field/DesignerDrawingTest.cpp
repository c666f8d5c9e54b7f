// What the level designer sees drawn over a level inside the editor: the first player's
// marker, each opponent's activation ring, where a patrol looks, and, while a pass is
// aimed in a level played from the editor, the pass's points. Outside the editor
// nothing is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "field/MonoEnemyController.h"
#include "field/MonoPathFollower.h"
#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Application.h"
#include "platform/path/BezierPath.h"
#include "platform/render/DebugDraw.h"
#include "platform/scene/Scene.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

constexpr Color kCyan{0, 1, 1};
constexpr Color kRed{1, 0, 0};
constexpr Color kYellow{1, 1, 0};

// The editor flag for one test, whatever it ends in.
struct InsideEditor {
    explicit InsideEditor(bool playing = false) {
        Application::SetEditor(true);
        Application::SetPlayingInEditor(playing);
    }
    ~InsideEditor() {
        Application::SetEditor(false);
        Application::SetPlayingInEditor(false);
        DebugDraw::SetEnabled(true);
    }
};

SceneObject& Place(Scene& scene, const char* name, Vec3 at) {
    SceneObject& o = scene.CreateObject(name);
    o.GetTransform().SetPosition(at);
    return o;
}

MonoPathFollower& Patrol(Scene& scene, const char* name, BezierPath& path, float travelled) {
    // Put well off its path: the edit frame must bring it back.
    auto& f = Place(scene, name, {10, 0, 0}).AddComponent<MonoPathFollower>();
    f.pathSource = &path;
    f.distanceTravelled = travelled;
    return f;
}

std::string Describe(const DebugShape& s) {
    const char* kinds[] = {"point", "circle", "arrow", "line"};
    char text[200];
    std::snprintf(text, sizeof text, "%s rgb(%g %g %g) at (%g %g %g) vector (%g %g %g) size %g",
                  kinds[static_cast<int>(s.kind)], s.color.r, s.color.g, s.color.b, s.at.x, s.at.y, s.at.z,
                  s.vector.x, s.vector.y, s.vector.z, s.size);
    return text;
}

void ExpectShapes(const std::vector<DebugShape>& expected, const char* label) {
    const std::vector<DebugShape>& drawn = DebugDraw::Shapes();
    std::string all;
    for (const DebugShape& s : drawn) all += "\n  " + Describe(s);
    ASSERT_EQ(drawn.size(), expected.size()) << label << ", drawn:" << all;
    for (size_t i = 0; i < expected.size(); ++i) {
        const DebugShape& e = expected[i];
        const DebugShape& d = drawn[i];
        const bool same = d.kind == e.kind && d.color == e.color && Vec3::Distance(d.at, e.at) < 1e-3f &&
                          Vec3::Distance(d.vector, e.vector) < 1e-3f && std::fabs(d.size - e.size) < 1e-4f;
        EXPECT_TRUE(same) << label << " shape " << i << ": expected " << Describe(e) << ", drawn " << Describe(d);
    }
}

} // namespace

// A small level: the first player off the centre line, a team-mate, an opponent, and three
// patrols on one straight path 10 units long along +z: one looking at a point, one
// looking away from it, one facing along its path.
TEST(DesignerDrawing, ListsTheMarkersOfASmallLevel) {
    InsideEditor editor;
    Scene scene;
    Place(scene, "First", {3, 0, 4}).AddComponent<MonoPlayerController>().isFirstOnStart = true;
    Place(scene, "Mate", {0, 0, 12}).AddComponent<MonoPlayerController>();
    Place(scene, "Opponent", {1, 0, 20}).AddComponent<MonoEnemyController>().activateRadius = 6.5f;
    auto& path = Place(scene, "Path", {-2, 0, 30}).AddComponent<BezierPath>();
    path.SetControlPoints({{0, 0, 0}, {0, 0, 10 / 3.0f}, {0, 0, 20 / 3.0f}, {0, 0, 10}});
    MonoPathFollower& at = Patrol(scene, "Guard", path, 5);
    at.overrideAllign = true;
    at.worldSpace = true;
    at.lookAtPoint = {4, 0, 35};
    MonoPathFollower& out = Patrol(scene, "Guard Looking Away", path, 2);
    out.overrideAllign = true;
    out.worldSpace = true;
    out.lookAtPoint = {4, 0, 35};
    out.lookMode = MonoPathFollower::LookMode::Out;
    MonoPathFollower& along = Patrol(scene, "Walker", path, 8);
    scene.RunPendingCreates();

    scene.RunEditFrame();
    using K = DebugShape::Kind;
    // Each patrol snapped onto its path where it stands; the ends are not tested while
    // editing (the one at 8 of 10 is not an end anyway; none starts waiting).
    for (const auto& [follower, z] : {std::pair{&at, 35.0f}, std::pair{&out, 32.0f}, std::pair{&along, 38.0f}}) {
        EXPECT_LT(Vec3::Distance(follower->GetTransform().Position(), {-2, 0, z}), 1e-3f) << follower->Object().Name();
        EXPECT_FALSE(follower->waiting);
    }
    ExpectShapes({
                     // Above the first player, 4 long, pointing down at it.
                     {K::Arrow, {3, 6, 4}, {0, -4, 0}, 0, kCyan},
                     // The opponent's activation radius on the ground.
                     {K::Circle, {1, 0, 20}, {0, 1, 0}, 6.5f, kRed},
                     // From the patrol to the point it looks at.
                     {K::Arrow, {-2, 0, 35}, {6, 0, 0}, 0, kCyan},
                     // Looking away: from the point to the patrol, along its facing.
                     {K::Arrow, {4, 0, 35}, {-6, 0, -3}, 0, kCyan},
                 },
                 "edit frame");
    EXPECT_GT(DebugDraw::Lines().size(), 4u) << "the renderer gets the shapes as lines";

    // Hidden with F1, and outside the editor, nothing is kept.
    DebugDraw::SetEnabled(false);
    scene.RunEditFrame();
    ExpectShapes({}, "hidden");
    DebugDraw::SetEnabled(true);
    Application::SetEditor(false);
    scene.RunFrame(0.02f);
    ExpectShapes({}, "an ordinary run");
}

// A level played from the editor draws the aimed pass: cyan points at the target, the
// arc's control point and the start, a yellow one at the arc's centre. The same run
// outside the editor draws nothing and plays the same.
TEST(DesignerDrawing, APassAimedInALevelPlayedFromTheEditor) {
    struct Seen {
        std::vector<DebugShape> shapes;
        std::string hash;
    };
    auto aim = [](bool insideEditor) {
        std::unique_ptr<InsideEditor> editor;
        if (insideEditor) editor = std::make_unique<InsideEditor>(/*playing=*/true);
        GameHarness h({}, 1); // no tutorial pause on the way
        EXPECT_TRUE(h.Start()) << h.error();
        h.Tap("UI/Main Menu/Start Button");
        h.Press({540, 700});
        h.Frame();
        h.MoveTo({540, 860});
        EXPECT_TRUE(h.RunUntil([] { return MonoPlayerController::pointingBall; }, 600)) << "never reached a team-mate";
        h.MoveTo({680, 860}); // bends the pass
        h.Frames(6);
        return Seen{DebugDraw::Shapes(), h.game().Summary().stateHash};
    };
    const Seen played = aim(true);
    using K = DebugShape::Kind;
    ASSERT_EQ(played.shapes.size(), 5u);
    EXPECT_EQ(played.shapes[0].kind, K::Arrow) << "the first player's marker";
    const float p = DebugDraw::kPointSize;
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(played.shapes[i].kind, K::Point);
        EXPECT_FLOAT_EQ(played.shapes[i].size, p);
        EXPECT_EQ(played.shapes[i].color, i < 4 ? kCyan : kYellow) << i;
    }
    // Start, control point and target of a bent pass: the control point lies off the
    // chord, the arc's centre on the far side of it.
    const Vec3 to = played.shapes[1].at, control = played.shapes[2].at, from = played.shapes[3].at;
    const Vec3 centre = played.shapes[4].at;
    const Vec3 mid = (from + to) / 2.0f;
    EXPECT_GT((to - from).Length(), 1.0f);
    EXPECT_GT(Vec3::Distance(control, mid), 0.05f) << "the pass is bent";
    EXPECT_LT(Vec3::Dot(control - mid, centre - mid), 0) << "the centre lies across the chord from the control point";
    EXPECT_NEAR(Vec3::Distance(centre, from), Vec3::Distance(centre, to), 1e-3f) << "the centre is as far from both ends";

    const Seen ordinary = aim(false);
    EXPECT_TRUE(ordinary.shapes.empty());
    EXPECT_EQ(ordinary.hash, played.hash) << "drawing changed play";
}
