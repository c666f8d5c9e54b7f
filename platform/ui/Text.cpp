/*
 * Draws a label by turning its text into codepoints and lines, then adding one textured quad per
 * visible glyph from the font's atlas. Populate keeps the codepoints and layout together, because
 * each line is a range of indices into those codepoints. Measure lays the text out separately and
 * leaves that kept copy alone.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

void Text::Describe(Fields<Text>& f) {
    f.Add("text", &Text::text).Add("font", &Text::font).Add("fontSize", &Text::fontSize)
        .Add<Color>("color", &Text::color).Add("alignment", &Text::alignment).Add("wrap", &Text::wrap)
        .Add("lineSpacing", &Text::lineSpacing).Add<bool>("raycastTarget", &Text::raycastTarget);
}

std::shared_ptr<Font> Text::ResolvedFont() const {
    try {
        static const std::string defaultFont(kDefaultFont); // made once, not on every call
        return font.Empty() ? AssetCache<Font>::Get(defaultFont) : font.Get();
    } catch (const std::exception& e) {
        // Populate asks for the font on each draw, so the flag limits a failing label to one
        // message.
        if (!reported_) Log::Error(Object().Name() + ": " + e.what());
        reported_ = true;
        return nullptr;
    }
}

TextLayout Text::Measure() const {
    auto f = ResolvedFont();
    if (!f) return {};
    RectTransform* rt = Rect();
    float maxWidth = wrap && rt ? rt->GetRect().width : 0;
    return f->Layout(DecodeUtf8(text), fontSize, maxWidth, lineSpacing);
}

void Text::Populate(OverlayBuilder& out, const GraphicContext& ctx) {
    if (text.empty() || fontSize <= 0) return;
    auto f = ResolvedFont();
    if (!f) return;
    const Dravik::Rect& r = ctx.rect;
    const float maxWidth = wrap ? r.width : 0;
    // Holding the font by shared_ptr keeps its address from being reused by another one, so the
    // pointer compare is sound. Alignment and colour are not compared, since the layout does not
    // depend on them.
    if (f != laidFont_ || text != laidText_ || fontSize != laidSize_ || maxWidth != laidWidth_ || lineSpacing != laidSpacing_) {
        DecodeUtf8(text, codepoints_);
        f->Layout(codepoints_, fontSize, maxWidth, lineSpacing, layout_);
        laidFont_ = f;
        laidText_ = text;
        laidSize_ = fontSize, laidWidth_ = maxWidth, laidSpacing_ = lineSpacing;
    }
    const std::u32string& cps = codepoints_;
    const TextLayout& layout = layout_;
    // The enum runs row by row, three to a row: MiddleRight is 5, giving column 2 and row 1.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + r.height / 2 + layout.height / 2 : r.y + layout.height;
    // Bake at the size the text has on screen, so glyphs stay sharp at any canvas scale.
    int px = std::max(1, static_cast<int>(std::lround(fontSize * ctx.pixelsPerUnit)));
    // At font size 40 and 1.5 pixels per unit, px is 60 and k about 0.67, so a glyph 30 pixels
    // wide covers 20 units. The minimum of 1 for px avoids a division by zero.
    float k = fontSize / px; // own units per baked pixel
    float ascent = f->Ascent(fontSize);
    float extra = layout.lineHeight - f->LineHeight(fontSize); // line spacing beyond the font's own
    PolygonList& polys = out.Polygons();
    const OverlayImage& atlas = f->Atlas();
    float iw = 1.0f / atlas.width, ih = 1.0f / atlas.height;
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const TextLine& line = layout.lines[li];
        float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - line.width) / 2 : r.x + r.width - line.width;
        // Half the extra spacing goes above each line: 10 extra units lower the baseline by 5.
        float baseline = top - li * layout.lineHeight - ascent - extra / 2;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Font::Glyph& g = f->Bake(cps[i], px);
            if (g.w > 0 && g.h > 0) {
                float x0 = x + g.xoff * k, y1 = baseline - g.yoff * k;
                float x1 = x0 + g.w * k, y0 = y1 - g.h * k;
                float u0 = g.x * iw, v0 = g.y * ih, u1 = (g.x + g.w) * iw, v1 = (g.y + g.h) * ih;
                polys.AddQuad(x0, y0, x1, y1, u0, v0, u1, v1);
            }
            // Glyphs without pixels still move the pen. The advance uses fontSize, not the rounded
            // px, so spacing matches the layout at any scale, and the last glyph of a line has no
            // kerning partner.
            x += f->Advance(cps[i], fontSize) + (i + 1 < line.end ? f->Kerning(cps[i], cps[i + 1], fontSize) : 0);
        }
    }
    Emit(out, ctx, &atlas, polys);
}

} // namespace Dravik
