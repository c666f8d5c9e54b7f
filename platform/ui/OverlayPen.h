// Immediate drawing into the frame's 2D overlay in screen pixels (origin bottom-left):
// lines, boxes, rings and one-line texts. For tools that draw their own interface and
// markers each frame (the level editor's panel, selection outline and handles) rather
// than keep widgets in the scene. Owns nothing but the font it was given.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/render/Overlay2D.h"
#include "platform/ui/Font.h"
#include "platform/ui/OverlayBuilder.h"

namespace Dravik {

class OverlayPen {
public:
    explicit OverlayPen(Overlay2D& out, std::shared_ptr<Font> font = nullptr) : builder_(out), font_(std::move(font)) {}

    void FillRect(float x, float y, float w, float h, uint32_t rgba);
    void FrameRect(float x, float y, float w, float h, float width, uint32_t rgba);
    void Line(Vec2 a, Vec2 b, float width, uint32_t rgba);
    void Ring(Vec2 centre, float radius, float width, uint32_t rgba);
    void Disc(Vec2 centre, float radius, uint32_t rgba);
    // One line of UTF-8 text with its baseline at `baseline`, from `x`; returns its width.
    // Without a font nothing is drawn and 0 is returned.
    float Text(std::string_view text, float x, float baseline, float size, uint32_t rgba);
    // The width the text would take.
    float TextWidth(std::string_view text, float size) const;
    const std::shared_ptr<Font>& GetFont() const { return font_; }

private:
    OverlayBuilder builder_;
    std::shared_ptr<Font> font_;
    UiPolygon poly_;
};

} // namespace Dravik
