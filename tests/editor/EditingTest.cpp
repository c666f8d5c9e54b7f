// A designer's edits on real levels through the headless editor: picking and dragging
// with the mouse, turning with the keys, removing and adding from the palette, and every
// edit undone and redone back to the very same numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "app/editor/LevelItems.h"
#include "field/MonoEnemyController.h"
#include "field/MonoPathFollower.h"
#include "field/TransformConstraint.h"
#include "passing/MonoPlayerController.h"
#include "platform/path/BezierPath.h"
#include "tests/harness/EditorHarness.h"
#include "tests/harness/ExpectNear.h"

using namespace Dravik;
using Dravik::Editor::Action;
using Dravik::Editor::ItemKind;
using Dravik::Testing::EditorHarness;
using Dravik::Testing::ExpectNear;

namespace {
// Level indices of the shipped levels the tests open (0-based).
constexpr int kOneChaser = 2;  // level_03: four players, one opponent at (1, 20)
// The three opponents inside the wall are what the removal test subtracts from the level's count.
constexpr int kWall = 3;       // level_04: a wall of three, two charges
constexpr int kPatrols = 4;    // level_05: two patrols
constexpr int kKeeper = 13;    // level_14: a goalkeeper watching the Ball Watch

// Gives the place among the level's children, or -1 when no child has that name, so a missing item
// can never match a real index.
int IndexIn(SceneObject& level, const std::string& name) {
    SceneObject* o = level.FindChild(name);
    return o ? o->GetTransform().SiblingIndex() : -1;
}

// Turns the forward direction by the world rotation and measures its heading in degrees. A half
// turn may read as 180 or -180, which is why one check below takes the absolute value.
float Yaw(SceneObject& o) { return Vec3::HeadingDegrees(o.GetTransform().Rotation() * Vec3::Forward()); }
} // namespace

// Follows one drag through undo, redo and the second redo shortcut, with the place checked after
// each step.
TEST(EditorEditing, DraggedOpponentLandsOnTheGridAndUndoRedoRestoreTheExactPlace) {
    EditorHarness h(kOneChaser);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& enemy = h.Item("Enemy 1");
    const Vec3 before = enemy.GetTransform().LocalPosition();
    ExpectNear(before, {1, 0, 20});

    // The press is at 0.9 above the ground, on the figure itself. The raw drop would be x 3.02 and
    // z 23.96, which the grid turns into 3 and 24.
    h.DragBy({1, 0.9f, 20}, {2.02f, 0, 3.96f}); // a hand is never exact: the grid is
    EXPECT_EQ(h.editor().Selected(), &enemy);
    ExpectNear(enemy.GetTransform().LocalPosition(), {3, 0, 24});
    // A whole drag counts as one edit, so a single undo takes it back.
    EXPECT_EQ(h.editor().Commands().DoneCount(), 1u);
    EXPECT_TRUE(h.editor().Commands().Modified());

    h.Type('z', true);
    // Compared with EXPECT_EQ and no tolerance: undo must put back the stored numbers, since
    // subtracting the move again could leave a rounding error.
    const Vec3 undone = enemy.GetTransform().LocalPosition();
    EXPECT_EQ(undone.x, before.x);
    EXPECT_EQ(undone.z, before.z);
    // Undoing the only edit brings the level back to its opened state, so it no longer counts as
    // modified.
    EXPECT_FALSE(h.editor().Commands().Modified());
    h.Type('y', true);
    ExpectNear(enemy.GetTransform().LocalPosition(), {3, 0, 24});
    // Undone again first, so that the other shortcut has something to redo.
    h.Type('z', true);
    h.Type('z', true, true); // Ctrl+Shift+Z redoes too
    ExpectNear(enemy.GetTransform().LocalPosition(), {3, 0, 24});
}

TEST(EditorEditing, AClickOnThePitchSelectsNothingAndAStillClickMakesNoEdit) {
    EditorHarness h(kOneChaser);
    ASSERT_TRUE(h.Open()) << h.error();
    h.Click(h.ScreenOf({-4, 0, 30})); // bare grass
    EXPECT_EQ(h.editor().Selected(), nullptr);
    h.Click(h.ScreenOf({1, 0.9f, 20}));
    EXPECT_EQ(h.editor().Selected(), &h.Item("Enemy 1"));
    // A press and release without movement must not be recorded, or undo would have a step that
    // changes nothing.
    EXPECT_EQ(h.editor().Commands().DoneCount(), 0u);
    h.Type(Key::Escape);
    EXPECT_EQ(h.editor().Selected(), nullptr);
}

// Each press turns by 15 degrees from 180: one e gives 195, read as -165, one q gives 165, and
// twelve e make a half turn to 0.
TEST(EditorEditing, TurnKeysStepFifteenDegreesEachWay) {
    struct Case {
        char key;
        int presses;
        float yaw; // the opponent faces 180 at the start
    };
    for (const Case& c : {Case{'e', 1, -165}, Case{'q', 1, 165}, Case{'e', 12, 0}, Case{'q', 2, 150}}) {
        SCOPED_TRACE(std::string(1, c.key) + " x" + std::to_string(c.presses));
        // A new editor for each case starts the opponent at 180 and the edit count at zero.
        EditorHarness h(kOneChaser);
        ASSERT_TRUE(h.Open()) << h.error();
        SceneObject& enemy = h.Item("Enemy 1");
        h.Click(h.ScreenOf({1, 0.9f, 20}));
        for (int i = 0; i < c.presses; ++i) h.Type(c.key);
        EXPECT_NEAR(Yaw(enemy), c.yaw, 1e-3f);
        // Every key press is an edit of its own, so it takes as many undos as presses to get back.
        EXPECT_EQ(h.editor().Commands().DoneCount(), static_cast<size_t>(c.presses));
        for (int i = 0; i < c.presses; ++i) h.Type('z', true);
        EXPECT_NEAR(std::fabs(Yaw(enemy)), 180, 1e-3f);
    }
}

// Finds the turning handle by trying points in front of the opponent, drags it to one side and
// checks that the item turned without moving.
TEST(EditorEditing, TheTurningHandleFacesTheItemTowardTheCursor) {
    EditorHarness h(kOneChaser);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& enemy = h.Item("Enemy 1");
    h.Click(h.ScreenOf({1, 0.9f, 20}));
    // The handle's knob sits on the ring in the direction the item faces (-z).
    Vec2 knob;
    // The test does not know how far out the knob is drawn, so it walks outward from 0.5 in steps
    // of 0.05 until a drag makes an edit.
    for (float d = 0.5f; d < 12; d += 0.05f) {
        knob = h.ScreenOf({1, 0, 20 - d});
        h.Press(knob);
        // Continue with the drag only if the opponent is still selected after the press; a press
        // that hit bare ground can clear the selection.
        if (h.editor().Commands().DoneCount() == 0 && h.editor().Selected() == &enemy) {
            // From the opponent at (1, 20) to (5, 20) the direction is straight along +x, a
            // heading of 90.
            h.MoveTo(h.ScreenOf({5, 0, 20})); // toward +x
            h.Release();
            if (h.editor().Commands().DoneCount() == 1) break;
        } else {
            h.Release();
        }
        // Selects the opponent again before the next try, since a missed press may have dropped
        // it. A still click adds no edit, so the count stays zero.
        h.Click(h.ScreenOf({1, 0.9f, 20}));
    }
    ASSERT_EQ(h.editor().Commands().DoneCount(), 1u) << "no turning handle was found in front of the opponent";
    EXPECT_NEAR(Yaw(enemy), 90, 1e-3f);
    // The unchanged place shows that the one edit was a turn, not a drag of the opponent itself.
    ExpectNear(enemy.GetTransform().LocalPosition(), {1, 0, 20});
}

// Removes a group, brings it back and removes it again, checking its place among its siblings as
// well as its position.
TEST(EditorEditing, ARemovedWallComesBackAtItsPlaceInTheFile) {
    EditorHarness h(kWall);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& level = *h.editor().Level();
    SceneObject& wall = h.Item("Wall 1");
    const int index = IndexIn(level, "Wall 1");
    // Counted before the removal, so the check does not depend on how many other opponents the
    // level has.
    const size_t opponents = h.scene().FindAll<Source::MonoEnemyController>().size();
    const Vec3 at = wall.GetTransform().Position();

    h.Click(h.ScreenOf({at.x, 0.9f, at.z}));
    ASSERT_EQ(h.editor().Selected(), &wall);
    h.Type(Key::Delete);
    EXPECT_EQ(level.FindChild("Wall 1"), nullptr);
    EXPECT_EQ(h.scene().FindAll<Source::MonoEnemyController>().size(), opponents - 3);
    // The selection must be dropped with the wall, or later keys would act on an object that is no
    // longer in the level.
    EXPECT_EQ(h.editor().Selected(), nullptr);

    h.Type('z', true);
    EXPECT_EQ(IndexIn(level, "Wall 1"), index);
    EXPECT_EQ(h.scene().FindAll<Source::MonoEnemyController>().size(), opponents);
    // Read through the reference taken before the removal, with zero tolerance: undo has to return
    // the same object at exactly the same place.
    ExpectNear(wall.GetTransform().Position(), at, 0);
    h.Type('y', true);
    EXPECT_EQ(level.FindChild("Wall 1"), nullptr);
    h.Type(Key::Backspace); // nothing selected now: nothing happens
    // The redone removal is the only edit; Backspace without a selection must not add another.
    EXPECT_EQ(h.editor().Commands().DoneCount(), 1u);
}

// Adds each kind in turn and checks its name, kind, selection, place, undo and redo.
TEST(EditorEditing, EveryPaletteButtonAddsItsKindWhereTheViewLooks) {
    struct Case {
        ItemKind kind;
        const char* name;  // the new item's name in level_04
        size_t added;      // top-level objects it adds
    };
    // Both player buttons give "Player 5", as the names share one numbering, so the kind check
    // tells them apart. The keeper adds two objects because it brings a Ball Watch along when the
    // level has none.
    const Case cases[] = {
        {ItemKind::TeamMate, "Player 5", 1}, {ItemKind::FirstPlayer, "Player 5", 1},
        {ItemKind::Opponent, "Enemy 2", 1},  {ItemKind::Wall, "Wall 2", 1},
        {ItemKind::Charge, "Charge 3", 1},   {ItemKind::Patrol, "Patrol 1", 1},
        {ItemKind::Keeper, "Keeper 1", 2},   {ItemKind::Fence, "Fence 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h(kWall);
        ASSERT_TRUE(h.Open()) << h.error();
        SceneObject& level = *h.editor().Level();
        const int children = level.GetTransform().ChildCount();
        // Read before the tap, so the expected place is where the view looked when the button was
        // pressed.
        const Vec3 target = h.editor().View().Target();
        ASSERT_TRUE(h.TapButton(Action::Add, c.kind));
        SceneObject* made = level.FindChild(c.name);
        ASSERT_NE(made, nullptr) << h.editor().Status();
        EXPECT_EQ(Editor::KindOf(*made), c.kind);
        EXPECT_EQ(h.editor().Selected(), made);
        EXPECT_EQ(level.GetTransform().ChildCount(), children + static_cast<int>(c.added));
        const Vec3 p = made->GetTransform().LocalPosition();
        // The new item lands on the nearest tenth: a target x of 12.34 becomes 123.4, rounds to
        // 123 and gives 12.3.
        EXPECT_NEAR(p.x, std::round(target.x * 10) / 10, 1e-4f);
        EXPECT_NEAR(p.z, std::round(target.z * 10) / 10, 1e-4f);
        h.Type('z', true);
        EXPECT_EQ(level.FindChild(c.name), nullptr);
        EXPECT_EQ(level.GetTransform().ChildCount(), children);
        h.Type('y', true);
        // Compares addresses: redo must put back the very object that was first made, so that
        // later edits pointing at it still apply.
        EXPECT_EQ(level.FindChild(c.name), made);
    }
}

TEST(EditorEditing, ANewFirstPlayerTakesTheBallFromTheOldOneUntilUndone) {
    EditorHarness h(kOneChaser);
    ASSERT_TRUE(h.Open()) << h.error();
    // Lists all players marked as first, so a result with a single name also proves that nobody
    // else kept the mark.
    auto firsts = [&] {
        std::vector<std::string> out;
        for (auto* p : h.scene().FindAll<Source::MonoPlayerController>())
            if (p->isFirstOnStart) out.push_back(p->Object().Name());
        return out;
    };
    ASSERT_EQ(firsts(), std::vector<std::string>{"Player 1"});
    ASSERT_TRUE(h.TapButton(Action::Add, ItemKind::FirstPlayer));
    EXPECT_EQ(firsts(), std::vector<std::string>{"Player 5"});
    h.Type('z', true);
    // One undo must both remove the new player and give the mark back to the old one, otherwise
    // the level would be left without a first player.
    EXPECT_EQ(firsts(), std::vector<std::string>{"Player 1"});
}

// Three limits on what a level may hold: a second goal is refused, a watched Ball Watch cannot be
// deleted, and a second keeper shares the existing one.
TEST(EditorEditing, ALevelKeepsOneGoalAndTheKeepersBallWatch) {
    EditorHarness h(kKeeper);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& level = *h.editor().Level();
    const int children = level.GetTransform().ChildCount();
    // The tap itself succeeds because the button is there. The refusal shows in the unchanged
    // child count and the status text.
    EXPECT_TRUE(h.TapButton(Action::Add, ItemKind::Gates));
    EXPECT_EQ(level.GetTransform().ChildCount(), children);
    EXPECT_EQ(h.editor().Status(), Editor::Editor::Text("editor_gates_exist"));

    // The Ball Watch draws nothing: it is picked by its marker, and kept while watched.
    SceneObject& watch = h.Item("Ball Watch");
    h.Click(h.ScreenOf(watch.GetTransform().Position()));
    ASSERT_EQ(h.editor().Selected(), &watch);
    h.Type(Key::Delete);
    EXPECT_EQ(level.FindChild("Ball Watch"), &watch);
    // A refused removal must not be recorded either, so undo has nothing to step through.
    EXPECT_EQ(h.editor().Commands().DoneCount(), 0u);

    // A second keeper watches the same Ball Watch, not a new one.
    ASSERT_TRUE(h.TapButton(Action::Add, ItemKind::Keeper));
    SceneObject* second = level.FindChild("Keeper 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<Source::TransformConstraint>()->target.Get(), &watch);
    // Only the keeper is new here, against two objects in a level that has no Ball Watch yet.
    EXPECT_EQ(level.GetTransform().ChildCount(), children + 1);
}

// The keeper is never touched directly; its place must follow from the Ball Watch, both when that
// is dragged and when the drag is undone.
TEST(EditorEditing, AKeeperFollowsItsDraggedBallWatchByItsShare) {
    EditorHarness h(kKeeper);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& keeper = h.Item("Keeper 1");
    SceneObject& watch = h.Item("Ball Watch");
    const Vec3 keeperAt = keeper.GetTransform().LocalPosition();
    const Vec3 watchAt = watch.GetTransform().Position();
    h.DragBy(watchAt, {2, 0, 0});
    h.Frame();
    ExpectNear(watch.GetTransform().Position(), watchAt + Vec3{2, 0, 0});
    // level_14's keeper follows half of every sideways move.
    ExpectNear(keeper.GetTransform().LocalPosition(), keeperAt + Vec3{1, 0, 0});
    // A single undo is enough: putting the Ball Watch back also brings the keeper back.
    h.Type('z', true);
    h.Frame();
    ExpectNear(keeper.GetTransform().LocalPosition(), keeperAt);
}

// First the whole patrol is dragged, then one point of its path; the walker must stay on the curve
// both times.
TEST(EditorEditing, APatrolsWalkerSnapsOntoItsMovedPathAndPoints) {
    EditorHarness h(kPatrols);
    ASSERT_TRUE(h.Open()) << h.error();
    SceneObject& patrol = h.Item("Patrol 1");
    auto* walker = patrol.FindChild("Patrol Enemy");
    ASSERT_NE(walker, nullptr);
    const Vec3 start = walker->GetTransform().Position();
    // Pressing on the walker picks the patrol it belongs to, so path and walker move together by
    // 4.
    h.DragBy(start + Vec3{0, 0.9f, 0}, {0, 0, 4});
    h.Frame();
    ASSERT_EQ(h.editor().Selected(), &patrol);
    ExpectNear(walker->GetTransform().Position(), start + Vec3{0, 0, 4}, 1e-3f);

    // The path's first point is a handle of its own while the patrol is selected.
    auto* path = patrol.GetComponent<BezierPath>();
    // Path points are stored relative to the patrol, while the mouse works in world space, so the
    // point is converted before it is dragged.
    const Vec3 first = patrol.GetTransform().TransformPoint(path->points[0]);
    const Vec3 firstLocal = path->points[0];
    const Vec3 walkerBefore = walker->GetTransform().Position();
    h.DragBy(first, {0, 0, -2});
    h.Frame();
    ExpectNear(path->points[0], firstLocal + Vec3{0, 0, -2});
    EXPECT_EQ(h.editor().Selected(), &patrol);
    // An edited path takes its walker to the nearest point of the new curve.
    const Vec3 on = walker->GetTransform().Position();
    // Takes the distance along the curve closest to the walker and turns it back into a point. The
    // two agree only if the walker stands on the curve.
    ExpectNear(on, path->PointAtDistance(path->ClosestDistance(on), EndBehaviour::Reverse), 1e-3f);
    // Guards against an empty pass: a walker that had not moved at all would fail here.
    EXPECT_GT(Vec3::Distance(on, walkerBefore), 0.1f);
    h.Type('z', true);
    h.Frame();
    // The point must return to exactly its stored numbers, while the walker, whose place is worked
    // out from the curve, is allowed a small tolerance.
    ExpectNear(path->points[0], firstLocal, 0);
    ExpectNear(walker->GetTransform().Position(), walkerBefore, 1e-3f);
}
