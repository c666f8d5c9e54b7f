// The level editor: a level opened in the game scene with the editor flag on, seen
// through a free top-down camera, its items picked, dragged on the ground, turned,
// removed and added from the palette, every edit a command that can be undone. Input
// arrives as one EditorInputFrame per frame (a window, or a test through the same
// path); nothing of play runs (no game clock, physics steps or routines), only the edit
// tick that keeps constraints and path followers in place and the designer drawing.
// Saving writes the level file; playing and checking need the game to itself, so the
// editor only asks for them (TakeRequest) and its session runs them between frames.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/EditCommands.h"
#include "app/editor/EditorCamera.h"
#include "app/editor/EditorPanel.h"
#include "app/editor/LevelItems.h"
#include "app/editor/Palette.h"
#include "platform/core/EditorInput.h"
#include "platform/render/Renderer.h"

namespace Dravik::Editor {

// What the editor asks its session to do once the frame is over.
enum class Request { None, Play, Check };

class Editor {
public:
    static constexpr float kTurnStep = 15;   // degrees per Q or E
    static constexpr float kGrid = 0.1f;     // world units: dragged items land on this grid
    static constexpr float kHandleSnap = 5;  // degrees: the turning handle's steps

    // `scene` holds the started game with the level built; `levelIndex` and `levelFile`
    // name it in the status bar.
    Editor(Scene& scene, int levelIndex, std::string levelFile);
    ~Editor();
    // Finds the level, makes the view camera and the shelf for removed items, reads the
    // palette and the font; false with one line.
    bool Open(std::string& error);
    // The run asked for by a key or a button since the last call, if any.
    Request TakeRequest() {
        const Request r = request_;
        request_ = Request::None;
        return r;
    }
    // One editor frame: the input, then the edit tick. Draw() after it when there is a
    // picture to make.
    void Frame(const EditorInputFrame& input);
    // Lays out the panel and fills the overlay, then draws the scene through the view camera.
    void Draw(Renderer& renderer);
    // The panel and markers of this frame into the overlay (Draw calls it; tests read it).
    void BuildOverlay();

    // ---- what the keys and buttons do (tests call these too) ----
    void Select(SceneObject* item);
    SceneObject* Selected() const { return selected_.Get(); }
    // The item whose drawing is under the pixel (or whose marker, for one that draws
    // nothing), or null.
    SceneObject* ItemAt(Vec2 pixel) const;
    // Turns the selected item about the vertical by `degrees` (one command).
    bool TurnSelected(float degrees);
    bool DeleteSelected();
    // Adds an item of the kind at the ground point `at` and selects it; null with the
    // reason shown in the status bar.
    SceneObject* Add(ItemKind kind, Vec3 at);
    bool Undo();
    bool Redo();
    void FrameLevel();
    void Save();  // writes the level file (crash-safe); the status says how it went
    void Play();  // asks for a run from the start menu
    void Check(); // asks for the level check

    // ---- state ----
    Scene& GetScene() { return scene_; }
    SceneObject* Level() const { return level_.Get(); }
    Camera& ViewCamera() { return *camera_; }
    EditorCamera& View() { return view_; }
    CommandStack& Commands() { return commands_; }
    const EditorPanel& Panel() const { return panel_; }
    const std::string& Status() const { return status_; }
    void SetStatus(std::string line) { status_ = std::move(line); }
    int LevelIndex() const { return levelIndex_; }
    const std::string& LevelFile() const { return levelFile_; }
    // Interface text by key in the game's language (the key itself when the tables lack it).
    static std::string Text(const std::string& key);
    // The same with its {0}, {1}, ... filled in.
    static std::string Format(const std::string& key, const std::vector<std::string>& args);
    // Pixel of a world point through the view camera.
    Vec2 ScreenOf(Vec3 world) const;
    // Where the ray through the pixel meets the ground; false when it misses.
    bool GroundAt(Vec2 pixel, Vec3& at) const;
    void ApplyView();

private:
    void ForgetSelectionOutsideLevel();
    enum class DragKind { None, Button, Move, Turn, PathPoint, Pan };
    struct Drag {
        DragKind kind = DragKind::None;
        Ref<SceneObject> item;
        Placement start;
        Vec3 startWorld, grabGround;
        int pathPoint = -1;
        Vec3 pointStart;
        std::vector<WalkerDistance> walkers; // of the dragged path, as they stood
        const PanelButton* button = nullptr;
        Vec2 last;
        bool moved = false;
    };

    void HandlePointer(const EditorInputFrame& input);
    void HandleKeys(const EditorInputFrame& input);
    void Press(Vec2 pixel);
    void DragTo(Vec2 pixel);
    void Release(Vec2 pixel);
    void Act(const PanelButton& button);
    bool OverTurnHandle(Vec2 pixel) const;
    int PathPointAt(Vec2 pixel) const;
    Vec2 TurnHandle(float& radius) const;
    void DrawSelection(OverlayPen& pen) const;
    void DrawMarkers(OverlayPen& pen) const;
    std::vector<std::string> StatusLines() const;
    SceneObject* BallWatch() const;
    void LayoutPanel();

    Scene& scene_;
    int levelIndex_;
    std::string levelFile_;
    Ref<SceneObject> level_;
    SceneObject* shelf_ = nullptr;       // removed items wait here, inactive, outside the level
    SceneObject* cameraObject_ = nullptr;
    Camera* camera_ = nullptr;
    EditorCamera view_;
    Palette palette_;
    EditorPanel panel_;
    std::shared_ptr<Font> font_;
    CommandStack commands_;
    Request request_ = Request::None;
    Ref<SceneObject> selected_;
    Drag drag_;
    bool pointerHeld_ = false;
    bool ignoreUntilUp_ = false;         // a pinch took over this touch
    bool panHeld_ = false;
    Vec2 panLast_;
    float spreadLast_ = 0;
    Vec2 hover_;
    std::string status_;
    int laidOutW_ = 0, laidOutH_ = 0;
};

} // namespace Dravik::Editor
