/*
 * Draws simple shapes and text by building one convex polygon at a time in poly_, which is
 * refilled for each, and handing it to the builder. Shapes use no image and zero uv; glyphs use
 * the font's atlas. FrameRect is made of FillRect calls and Ring of Line calls.
 */
#include "platform/ui/OverlayPen.h"

#include <algorithm>
#include <cmath>

namespace Dravik {

void OverlayPen::FillRect(float x, float y, float w, float h, uint32_t rgba) {
    poly_.assign({{{x, y}, {0, 0}}, {{x + w, y}, {0, 0}}, {{x + w, y + h}, {0, 0}}, {{x, y + h}, {0, 0}}});
    builder_.Polygon(nullptr, poly_, rgba);
}

// The side bars leave out the top and bottom bars, so a translucent colour does not darken at the
// corners.
void OverlayPen::FrameRect(float x, float y, float w, float h, float width, uint32_t rgba) {
    FillRect(x, y, w, width, rgba);
    FillRect(x, y + h - width, w, width, rgba);
    FillRect(x, y + width, width, h - 2 * width, rgba);
    FillRect(x + w - width, y + width, width, h - 2 * width, rgba);
}

void OverlayPen::Line(Vec2 a, Vec2 b, float width, uint32_t rgba) {
    Vec2 d = b - a;
    const float len = d.Length();
    // A line without length has no direction, and the division below would fail.
    if (len <= 0) return;
    // Perpendicular to the line and half its width long: d (10, 0) with width 4 gives (0, 2).
    const Vec2 n = Vec2{-d.y, d.x} * (width * 0.5f / len);
    poly_.assign({{a - n, {0, 0}}, {b - n, {0, 0}}, {b + n, {0, 0}}, {a + n, {0, 0}}});
    builder_.Polygon(nullptr, poly_, rgba);
}

void OverlayPen::Ring(Vec2 centre, float radius, float width, uint32_t rgba) {
    // More segments for larger rings: radius 100 gives 50, below 32 stays at 16.
    const int n = std::clamp(static_cast<int>(radius * 0.5f), 16, 64);
    Vec2 prev = centre + Vec2{radius, 0};
    for (int i = 1; i <= n; ++i) {
        const float a = 2 * kPi * i / n;
        const Vec2 p = centre + Vec2{radius * std::cos(a), radius * std::sin(a)};
        Line(prev, p, width, rgba);
        prev = p;
    }
}

void OverlayPen::Disc(Vec2 centre, float radius, uint32_t rgba) {
    const int n = std::clamp(static_cast<int>(radius * 0.5f), 12, 48);
    poly_.clear();
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * i / n;
        poly_.push_back({centre + Vec2{radius * std::cos(a), radius * std::sin(a)}, {0, 0}});
    }
    builder_.Polygon(nullptr, poly_, rgba);
}

float OverlayPen::TextWidth(std::string_view text, float size) const {
    if (!font_) return 0;
    const std::u32string cps = DecodeUtf8(text);
    float w = 0;
    // Kerning is added between neighbours only, not after the last character.
    for (size_t i = 0; i < cps.size(); ++i)
        w += font_->Advance(cps[i], size) + (i + 1 < cps.size() ? font_->Kerning(cps[i], cps[i + 1], size) : 0);
    return w;
}

float OverlayPen::Text(std::string_view text, float x, float baseline, float size, uint32_t rgba) {
    if (!font_) return 0;
    const std::u32string cps = DecodeUtf8(text);
    // Glyphs are baked at a whole pixel size and scaled by k to the size asked for: 20.4 bakes at
    // 20 with k 1.02, and 300 bakes at 256 with k about 1.17.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 1, 256);
    const float k = size / px;
    const OverlayImage& atlas = font_->Atlas();
    const float start = x;
    for (size_t i = 0; i < cps.size(); ++i) {
        const Font::Glyph& g = font_->Bake(cps[i], px);
        // A glyph without area draws nothing but still moves x on below.
        if (g.w > 0 && g.h > 0 && atlas.width > 0 && atlas.height > 0) {
            const float iw = 1.0f / atlas.width, ih = 1.0f / atlas.height;
            const float x0 = x + g.xoff * k, y1 = baseline - g.yoff * k;
            const float x1 = x0 + g.w * k, y0 = y1 - g.h * k;
            const float u0 = g.x * iw, v0 = g.y * ih, u1 = (g.x + g.w) * iw, v1 = (g.y + g.h) * ih;
            poly_.assign({{{x0, y0}, {u0, v1}}, {{x1, y0}, {u1, v1}}, {{x1, y1}, {u1, v0}}, {{x0, y1}, {u0, v0}}});
            builder_.Polygon(&atlas, poly_, rgba);
        }
        // The same sum as in TextWidth, taken at the size asked for rather than px, so both give
        // the same width.
        x += font_->Advance(cps[i], size) + (i + 1 < cps.size() ? font_->Kerning(cps[i], cps[i + 1], size) : 0);
    }
    return x - start;
}

} // namespace Dravik
