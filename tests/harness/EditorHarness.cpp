/*
 * Drives an editor session without a window by filling one input frame and running the session on
 * it. The mouse, pan, wheel and key methods change that frame and then call Frame(), so a gesture
 * has taken effect when its method returns. Held buttons and positions carry over from one frame
 * to the next, while keys and wheel notches last for one. Open() must succeed before the gestures
 * are used.
 */
#include "tests/harness/EditorHarness.h"

#include <gtest/gtest.h>

namespace Dravik::Testing {

EditorHarness::EditorHarness(int level, int width, int height, std::string dataDir) {
    App::Options options;
    options.headless = true;
    options.dataDir = dataDir.empty() ? std::string(DRAVIK_TEST_DATA_DIR) : dataDir;
    options.edit = level;
    // Input is shared by the whole process, so it is cleared and given its screen size before the
    // session is built.
    Input::Reset();
    Input::SetScreenSize(width, height);
    session_ = std::make_unique<Editor::EditorSession>(options);
}

EditorHarness::~EditorHarness() {
    session_.reset();
    Input::Reset();
}

bool EditorHarness::Open() {
    if (!session_->Open(error_)) return false;
    Frame();
    return true;
}

SceneObject& EditorHarness::Item(const std::string& name) {
    SceneObject* level = editor().Level();
    SceneObject* found = level ? level->FindChild(name) : nullptr;
    EXPECT_NE(found, nullptr) << "the level has no \"" << name << "\"";
    // EXPECT_NE records the failure but carries on, so the throw is what keeps a null pointer from
    // being returned as a reference.
    if (!found) throw std::runtime_error("no item " + name);
    return *found;
}

std::string EditorHarness::LevelText() {
    App::EditedLevel level;
    std::string error;
    EXPECT_TRUE(App::SnapshotLevel(scene(), level, error)) << error;
    return level.text;
}

void EditorHarness::Frame() {
    // While the button is held, the hover point follows the pointer, overriding a hover set by
    // Wheel().
    next_.hover = next_.pointer.held ? next_.pointer.position : next_.hover;
    session_->Frame(next_);
    next_.keys.clear();
    next_.wheel = 0;
}

void EditorHarness::Press(Vec2 pixel) {
    next_.pointer.held = true;
    next_.pointer.position = pixel;
    Frame();
}

void EditorHarness::MoveTo(Vec2 pixel) {
    next_.pointer.position = pixel;
    next_.hover = pixel;
    Frame();
}

void EditorHarness::Release() {
    next_.pointer.held = false;
    Frame();
}

void EditorHarness::Drag(Vec3 from, Vec3 to) {
    // The target pixel is taken before anything moves: the view stays where it is.
    const Vec2 a = ScreenOf(from), b = ScreenOf(to);
    Press(a);
    // Quarter steps, the last exactly on b: from x 100 to 300 the pointer visits 150, 200, 250 and
    // 300.
    for (int i = 1; i <= 4; ++i) MoveTo(a + (b - a) * (i / 4.0f));
    Release();
}

void EditorHarness::DragBy(Vec3 grab, Vec3 delta) {
    const Vec2 a = ScreenOf(grab);
    Vec3 ground;
    // The grabbed point may lie above the pitch, so delta is added to the ground point seen at the
    // same pixel, not to `grab` itself.
    if (!editor().GroundAt(a, ground)) {
        ADD_FAILURE() << "the grab point is off the ground";
        return;
    }
    const Vec2 b = ScreenOf(ground + delta);
    Press(a);
    for (int i = 1; i <= 4; ++i) MoveTo(a + (b - a) * (i / 4.0f));
    Release();
}

void EditorHarness::Click(Vec2 pixel) {
    Press(pixel);
    Release();
}

void EditorHarness::PanDrag(Vec2 from, Vec2 to) {
    next_.panHeld = true;
    next_.panPosition = from;
    Frame();
    for (int i = 1; i <= 4; ++i) {
        next_.panPosition = from + (to - from) * (i / 4.0f);
        Frame();
    }
    next_.panHeld = false;
    Frame();
}

void EditorHarness::Wheel(float notches, Vec2 at) {
    next_.hover = at;
    next_.wheel = notches;
    Frame();
}

void EditorHarness::Type(char c, bool ctrl, bool shift) {
    KeyStroke k;
    k.key = KeyOf(c);
    k.ctrl = ctrl;
    k.shift = shift;
    next_.keys.push_back(k);
    Frame();
}

void EditorHarness::Type(Key key) {
    KeyStroke k;
    k.key = key;
    next_.keys.push_back(k);
    Frame();
}

bool EditorHarness::TapButton(Editor::Action action, Editor::ItemKind kind) {
    // Kind is compared only for Add buttons; for other actions the first match is tapped. The loop
    // returns straight after the click, whose frames could change the list being walked.
    for (const Editor::PanelButton& b : editor().Panel().Buttons())
        if (b.action == action && (action != Editor::Action::Add || b.kind == kind)) {
            Click({b.x + b.w / 2, b.y + b.h / 2});
            return true;
        }
    return false;
}

} // namespace Dravik::Testing
