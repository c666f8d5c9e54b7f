/*
 * Arranges the editor's buttons and bars for a screen size, answers what lies under a pixel and
 * draws the result. Layout has to run first, since hit tests, free area and drawing all read the
 * rectangles and bar sizes it stores. Each Layout builds the buttons anew: they come back enabled,
 * and pointers handed out by ButtonAt before it no longer hold.
 */
#include "app/editor/EditorPanel.h"

#include <algorithm>

namespace Dravik::Editor {

namespace {
constexpr uint32_t kBar = 0x1B2329E0;
constexpr uint32_t kButton = 0x37474FF0;
constexpr uint32_t kButtonHover = 0x546E7AF0;
constexpr uint32_t kButtonPressed = 0xFFB300FF;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kTextDim = 0x90A4AEFF;
constexpr uint32_t kTextFirstLine = 0xFFE082FF;

struct Tool {
    Action action;
    const char* key;
};
// The order here is the order on screen, left to right and top row first.
constexpr Tool kTools[] = {{Action::Save, "editor_save"},   {Action::Play, "editor_play"},
                           {Action::Check, "editor_check"}, {Action::Undo, "editor_undo"},
                           {Action::Redo, "editor_redo"},   {Action::Delete, "editor_delete"},
                           {Action::Frame, "editor_frame"}};
} // namespace

void EditorPanel::Layout(int width, int height, const TextOf& text,
                         const std::function<float(const std::string&, float)>& measure) {
    // Sizes are made for a 540-pixel-wide phone and grow with the screen.
    width_ = std::max(width, 1), height_ = std::max(height, 1);
    // The shorter side decides, so turning the device keeps the size: 1080 x 2400 gives 2. Below
    // 405 pixels the scale stays at 0.75, above 1620 at 3.
    scale_ = std::clamp(std::min(width_, height_) / 540.0f, 0.75f, 3.0f);
    textSize_ = 15 * scale_;
    const float pad = 6 * scale_, gap = 5 * scale_, buttonH = 34 * scale_;
    const bool wide = width_ > height_;
    // The help, wrapped between its parts so that each line fits.
    help_.clear();
    {
        const std::string all = text("editor_help"), mark = " · ";
        std::vector<std::string> parts;
        // Cuts the text at each mark; the last part, or a text without marks, runs to the end and
        // stops the loop.
        for (size_t at = 0;;) {
            const size_t next = all.find(mark, at);
            parts.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos) break;
            at = next + mark.size();
        }
        const float room = width_ - 3 * pad;
        for (const std::string& part : parts) {
            // The joined line is measured as a whole. A part too wide on its own still gets a
            // line, uncut.
            if (!help_.empty() && measure(help_.back() + mark + part, textSize_ * 0.85f) <= room) help_.back() += mark + part;
            else help_.push_back(part);
        }
    }
    // Needs the wrapped help, and must use the same line steps as Draw. At scale 1 with two help
    // lines: (30 + 25.5) * 1.35 + 12, about 87 pixels.
    topBar_ = (2 * textSize_ + static_cast<float>(help_.size()) * textSize_ * 0.85f) * 1.35f + 2 * pad;

    std::vector<PanelButton> palette, tools;
    for (ItemKind kind : kPaletteKinds) {
        PanelButton b;
        b.action = Action::Add;
        b.kind = kind;
        b.label = "+ " + text(KindKey(kind));
        palette.push_back(b);
    }
    for (const Tool& t : kTools) {
        PanelButton b;
        b.action = t.action;
        b.label = text(t.key);
        tools.push_back(b);
    }
    for (auto* group : {&palette, &tools})
        for (PanelButton& b : *group) {
            // Widths must be known before the rows are filled, because wrapping goes by them.
            b.w = measure(b.label, textSize_) + 2 * (8 * scale_);
            b.h = buttonH;
        }
    // Rows from the bottom up, each filled left to right; returns the height used.
    auto flow = [&](std::vector<PanelButton>& row, float bottom, float left, float right) {
        float x = left, y = bottom;
        bool first = true;
        for (PanelButton& b : row) {
            b.w = std::min(b.w, right - left);
            // The first button never wraps, so no empty row can open below it.
            if (!first && x + b.w > right) {
                x = left;
                y += buttonH + gap;
            }
            b.x = x, b.y = y;
            x += b.w + gap;
            first = false;
        }
        // Rows were filled bottom up; the first row reads best on top.
        const float top = y;
        // Mirrors the rows within their own height: with bottom 6 and rows at 6 and 45, the row at
        // 6 goes to 45 and the other to 6.
        for (PanelButton& b : row) b.y = bottom + (top - b.y);
        return row.empty() ? 0.0f : y + buttonH - bottom;
    };
    buttons_.clear();
    if (wide) {
        const float toolsH = flow(tools, pad, pad, width_ - pad);
        bottomBar_ = toolsH + 2 * pad;
        float colW = 0;
        // The column takes its widest label's width, so all its buttons line up.
        for (const PanelButton& b : palette) colW = std::max(colW, b.w);
        float y = height_ - topBar_ - pad - buttonH;
        for (PanelButton& b : palette) {
            b.x = pad, b.y = y, b.w = colW;
            y -= buttonH + gap;
        }
        sideBar_ = colW + 2 * pad;
    } else {
        const float toolsH = flow(tools, pad, pad, width_ - pad);
        // The tools go first because the palette's bottom edge rests on the height they used.
        const float paletteH = flow(palette, pad + toolsH + 2 * gap, pad, width_ - pad);
        bottomBar_ = toolsH + paletteH + 2 * gap + 2 * pad;
        sideBar_ = 0;
    }
    buttons_.insert(buttons_.end(), palette.begin(), palette.end());
    buttons_.insert(buttons_.end(), tools.begin(), tools.end());
}

// Disabled buttons are found too, so the caller has to look at `enabled` before acting.
const PanelButton* EditorPanel::ButtonAt(Vec2 pixel) const {
    for (const PanelButton& b : buttons_)
        if (b.Contains(pixel)) return &b;
    return nullptr;
}

// The top and bottom bars cover their full width, but the palette column covers only its buttons:
// a click in a gap between them reaches the level.
bool EditorPanel::Covers(Vec2 p) const {
    if (p.y >= height_ - topBar_ || p.y < bottomBar_) return true;
    if (sideBar_ > 0 && p.x < sideBar_ && ButtonAt(p)) return true;
    return ButtonAt(p) != nullptr;
}

void EditorPanel::FreeArea(float& x, float& y, float& w, float& h) const {
    x = sideBar_;
    y = bottomBar_;
    // At least one pixel is reported even when the bars fill the screen, so the caller can divide
    // by the size.
    w = std::max(1.0f, width_ - sideBar_);
    h = std::max(1.0f, height_ - topBar_ - bottomBar_);
}

// Matches by action alone, so Add switches the whole palette at once. Has to be repeated after
// each Layout.
void EditorPanel::SetEnabled(Action action, bool enabled) {
    for (PanelButton& b : buttons_)
        if (b.action == action) b.enabled = enabled;
}

void EditorPanel::Draw(OverlayPen& pen, const std::vector<std::string>& lines, const PanelButton* pressed,
                       Vec2 hover) const {
    const float pad = 6 * scale_;
    pen.FillRect(0, height_ - topBar_, static_cast<float>(width_), topBar_, kBar);
    pen.FillRect(0, 0, static_cast<float>(width_), bottomBar_, kBar);
    float baseline = height_ - pad - textSize_;
    // Lines past the second are dropped, as the bar has room for two; with fewer, the help moves
    // up.
    for (size_t i = 0; i < lines.size() && i < 2; ++i) {
        pen.Text(lines[i], pad * 1.5f, baseline, textSize_, i == 0 ? kTextFirstLine : kText);
        baseline -= textSize_ * 1.35f;
    }
    for (const std::string& line : help_) {
        pen.Text(line, pad * 1.5f, baseline, textSize_ * 0.85f, kTextDim);
        baseline -= textSize_ * 0.85f * 1.35f;
    }
    for (const PanelButton& b : buttons_) {
        // Compared by value, not by address. The kind tells the palette buttons apart, which all
        // share the action Add.
        const bool down = pressed && pressed->action == b.action && pressed->kind == b.kind;
        // Disabled wins over pressed, and pressed over hover.
        const uint32_t fill = !b.enabled ? kButton : down ? kButtonPressed : b.Contains(hover) ? kButtonHover : kButton;
        pen.FillRect(b.x, b.y, b.w, b.h, fill);
        const float tw = pen.TextWidth(b.label, textSize_);
        // A label wider than its button starts at the left edge instead of sticking out on both
        // sides.
        const float tx = b.x + std::max(0.0f, (b.w - tw) / 2);
        const float ty = b.y + (b.h - textSize_ * 0.72f) / 2;
        pen.Text(b.label, tx, ty, textSize_, b.enabled ? (down ? 0x1B2329FF : kText) : kTextDim);
    }
}

} // namespace Dravik::Editor
