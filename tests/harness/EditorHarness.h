// A headless level editor for tests: the real game scene and level files opened in edit
// mode, with a mouse, a keyboard and fingers the test moves frame by frame through the
// same input frame a window fills. Points on the pitch are given in world units and
// turned into pixels through the editor's own view.
#pragma once

#include <memory>
#include <string>

#include "app/editor/EditorSession.h"
#include "platform/core/EditorInput.h"

namespace Dravik::Testing {

class EditorHarness {
public:
    // Opens `level` (0-based) on a screen of `width` x `height` pixels, from the game's
    // data folder or `dataDir` (a copy, for tests that save).
    explicit EditorHarness(int level, int width = 1080, int height = 1920, std::string dataDir = {});
    ~EditorHarness();

    bool Open(); // false with error() set
    const std::string& error() const { return error_; }
    Editor::Editor& editor() { return session_->GetEditor(); }
    Editor::EditorSession& session() { return *session_; }
    Scene& scene() { return session_->GetGame().GetScene(); }
    SceneObject& Item(const std::string& name); // a top-level object of the level; fails the test if missing

    void Frame(); // one editor frame with the input as it is now; keys typed are sent once
    // The left button (or one finger) at a pixel, or at a point on the ground.
    void Press(Vec2 pixel);
    void MoveTo(Vec2 pixel);
    void Release();
    // Presses on `from`, moves there in a few frames and lets go on `to` (world points).
    void Drag(Vec3 from, Vec3 to);
    // Grabs what is drawn at `grab` and drags it so that the ground under the finger moves
    // by `delta` (the item moves by as much).
    void DragBy(Vec3 grab, Vec3 delta);
    void Click(Vec2 pixel);
    // The right button dragged from one pixel to another.
    void PanDrag(Vec2 from, Vec2 to);
    void Wheel(float notches, Vec2 at);
    void Type(char c, bool ctrl = false, bool shift = false);
    void Type(Key key);
    // Taps the panel button with this action (and kind, for the palette).
    bool TapButton(Editor::Action action, Editor::ItemKind kind = Editor::ItemKind::Pitch);
    Vec2 ScreenOf(Vec3 world) { return editor().ScreenOf(world); }
    // The level as its file would hold it now.
    std::string LevelText();

private:
    std::unique_ptr<Editor::EditorSession> session_;
    EditorInputFrame next_;
    std::string error_;
};

} // namespace Dravik::Testing
