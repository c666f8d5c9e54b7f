// The editor's free view and its panel: the ground follows a right-drag, the wheel zooms
// about the cursor, F frames the whole level, and the panel's buttons fit every screen
// shape in both languages.
#include <gtest/gtest.h>

#include "app/editor/LevelItems.h"
#include "services/LocalizationManager.h"
#include "tests/harness/EditorHarness.h"

using namespace Dravik;
using Dravik::Testing::EditorHarness;

namespace {
// A pixel that misses the ground fails the test but does not end it: gtest's ASSERT macros cannot
// be used in a function that returns a value. The caller's comparisons still run, on whatever `at`
// then holds.
Vec3 GroundUnder(EditorHarness& h, Vec2 pixel) {
    Vec3 at;
    EXPECT_TRUE(h.editor().GroundAt(pixel, at));
    return at;
}
} // namespace

TEST(EditorView, TheGroundFollowsARightDragAndTheWheelZoomsAboutTheCursor) {
    EditorHarness h(3);
    ASSERT_TRUE(h.Open()) << h.error();
    const Vec2 a{400, 900}, b{700, 1200};
    // The ground point is read before the drag under the first pixel and after it under the last
    // one: the drag has to carry one and the same world point from a to b.
    const Vec3 grabbed = GroundUnder(h, a);
    h.PanDrag(a, b);
    const Vec3 now = GroundUnder(h, b);
    EXPECT_NEAR(now.x, grabbed.x, 0.01f);
    EXPECT_NEAR(now.z, grabbed.z, 0.01f);
    // Moving the view is no edit, so the drag must leave nothing behind for undo.
    EXPECT_EQ(h.editor().Commands().DoneCount(), 0u);

    const float distance = h.editor().View().Distance();
    const Vec3 under = GroundUnder(h, b);
    h.Wheel(2, b);
    // Each of the two wheel steps multiplies the distance by 0.85, so a distance of 20 would
    // become 14.45, not 14 as with two equal subtractions of 3.
    EXPECT_NEAR(h.editor().View().Distance(), distance * 0.85f * 0.85f, 1e-3f);
    const Vec3 still = GroundUnder(h, b);
    EXPECT_NEAR(still.x, under.x, 0.01f);
    EXPECT_NEAR(still.z, under.z, 0.01f);
}

TEST(EditorView, FramingShowsEveryItemBetweenThePanelsOnEveryScreenShape) {
    struct Shape {
        int w, h;
    };
    for (Shape s : {Shape{540, 960}, Shape{1080, 1920}, Shape{1280, 720}, Shape{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        EditorHarness h(19, s.w, s.h); // the longest pitch
        ASSERT_TRUE(h.Open()) << h.error();
        // Moves the view away first, so that the checks below test the framing and not the view
        // the level opened with.
        h.PanDrag({10, 10}, {300, 300});
        h.Type('f');
        for (SceneObject* item : Editor::Items(*h.editor().Level())) {
            // Only the item's position is projected, so a wide item may still reach past an edge
            // or under the panel with its sides.
            const Vec2 p = h.ScreenOf(item->GetTransform().Position());
            EXPECT_FALSE(h.editor().Panel().Covers(p)) << item->Name() << " is under the panel";
            EXPECT_TRUE(p.x >= 0 && p.x <= s.w && p.y >= 0 && p.y <= s.h) << item->Name() << " is off the screen";
        }
    }
}

TEST(EditorView, PanelButtonsFitTheScreenWithoutOverlapping) {
    struct Shape {
        int w, h;
    };
    for (Shape s : {Shape{540, 960}, Shape{720, 1600}, Shape{1280, 720}, Shape{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        EditorHarness h(0, s.w, s.h);
        ASSERT_TRUE(h.Open()) << h.error();
        const auto& buttons = h.editor().Panel().Buttons();
        // Fatal on purpose: with an empty list the loops below would check nothing and pass.
        ASSERT_EQ(buttons.size(), 9u + 7u);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const auto& a = buttons[i];
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= s.w && a.y + a.h <= s.h) << a.label;
            // Starting at i + 1 compares each pair once: 16 buttons make 120 pairs.
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const auto& b = buttons[j];
                // Two rectangles are apart when one ends before the other begins on either axis.
                // The <= lets edges touch: a button at x 0 with width 100 and one at x 100 do not
                // overlap.
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << a.label << " overlaps " << b.label;
            }
        }
    }
}

TEST(EditorView, EveryEditorTextHasEnglishAndRussian) {
    using Localization::LocalizationManager;
    EditorHarness h(0); // the game's data folder, whose tables are read
    ASSERT_TRUE(h.Open()) << h.error();
    std::vector<std::string> keys = {"editor_title", "editor_help", "editor_hint_select", "editor_selected",
                                     "editor_nothing_selected", "editor_nothing_to_undo", "editor_nothing_to_redo",
                                     "editor_undone", "editor_redone", "editor_removed", "editor_added",
                                     "editor_gates_exist", "editor_ball_watch_in_use", "editor_save", "editor_play",
                                     "editor_check", "editor_undo", "editor_redo", "editor_delete", "editor_frame",
                                     "editor_saved", "editor_save_failed", "editor_no_level", "editor_checking",
                                     "editor_check_ok", "editor_check_failed", "editor_check_passed", "editor_play_failed",
                                     "editor_back_from_play"};
    // The palette's names come from its own list, so a kind added there is checked without a
    // change here, while a new message needs its key in the list above.
    for (Editor::ItemKind kind : Editor::kPaletteKinds) keys.push_back(Editor::KindKey(kind));
    keys.push_back(Editor::KindKey(Editor::ItemKind::BallWatch));
    for (const std::string& key : keys)
        for (const char* language : {"English", "Russian"}) {
            std::string text;
            // A missing key is reported here and leaves the text empty, and the loop goes on, so
            // one run names all the gaps.
            EXPECT_NO_THROW(text = LocalizationManager::GetValue(key, language)) << key << " in " << language;
            EXPECT_FALSE(text.empty()) << key << " in " << language;
            // A comma outside quotes shifts the columns: the Russian cell would hold English.
            const bool cyrillic = text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
            // In UTF-8 a Russian letter begins with the byte D0 or D1, so one such letter marks a
            // text as Cyrillic. The comparison works both ways: a Russian cell without any fails,
            // and so does an English cell with one.
            EXPECT_EQ(cyrillic, std::string(language) == "Russian") << key << " in " << language << ": " << text;
        }
}
