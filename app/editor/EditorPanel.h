// The editor's panel on screen: a status bar at the top (the level, whether it has
// unsaved changes, what is selected or the last message) and buttons: the palette of
// kinds to add and the tools (save, play, check, undo, redo, delete, frame). Laid out
// again for every screen shape: on a tall phone both rows of buttons sit at the bottom,
// on a wide screen the palette is a column at the left. Drawn into the 2D overlay.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/editor/LevelItems.h"
#include "platform/ui/OverlayPen.h"

namespace Dravik::Editor {

enum class Action { None, Add, Save, Play, Check, Undo, Redo, Delete, Frame };

struct PanelButton {
    Action action = Action::None;
    ItemKind kind = ItemKind::Pitch; // what Add adds
    std::string label;
    float x = 0, y = 0, w = 0, h = 0; // pixels, origin bottom-left
    bool enabled = true;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

class EditorPanel {
public:
    using TextOf = std::function<std::string(const std::string& key)>;
    // Places every button for a screen of `width` x `height` pixels; `measure` gives a
    // label's width at a text size. The help line is wrapped at its " · " marks to fit.
    void Layout(int width, int height, const TextOf& text, const std::function<float(const std::string&, float)>& measure);
    // The button under the pixel, or null.
    const PanelButton* ButtonAt(Vec2 pixel) const;
    // True over the panel's bars and buttons: clicks there never reach the level.
    bool Covers(Vec2 pixel) const;
    void SetEnabled(Action action, bool enabled);
    // The free part of the screen between the bars, pixels: x, y, width, height.
    void FreeArea(float& x, float& y, float& w, float& h) const;
    // `lines`: the status bar's first two lines (the title, then the selection or the
    // last message), drawn above the help. `pressed`: the button held down, if any.
    void Draw(OverlayPen& pen, const std::vector<std::string>& lines, const PanelButton* pressed, Vec2 hover) const;
    const std::vector<PanelButton>& Buttons() const { return buttons_; }
    float Scale() const { return scale_; }

private:
    std::vector<PanelButton> buttons_;
    float scale_ = 1;
    float textSize_ = 15;
    int width_ = 1, height_ = 1;
    float topBar_ = 0;     // height of the status bar
    float bottomBar_ = 0;  // height of the button rows at the bottom
    float sideBar_ = 0;    // width of the palette column (wide screens)
    std::vector<std::string> help_; // the help line, wrapped
};

} // namespace Dravik::Editor
