/*
 * Loads a TrueType font, measures and wraps text, and bakes glyphs on demand into one square
 * atlas. FromBytes checks the data and sets up the font state, scratch memory and atlas that the
 * other methods rely on. Layout needs only font metrics and leaves the atlas alone. Bake caches
 * each glyph by pixel size and character, and empties the whole atlas when it is full, so
 * rectangles returned before a reset no longer hold.
 */
#include "platform/ui/Font.h"

#include "platform/ui/GlyphScratch.h"
#include "platform/ui/GlyphTable.h"

// stb_truetype's code is compiled here, private to this file, so that its working memory
// comes from the font's kept scratch block (the `userdata` of each font) instead of malloc.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
// Both macros must stand before the include, or stb_truetype defines its own with malloc and free.
// The second argument is the font's userdata, which FromBytes points at the scratch block.
#define STBTT_malloc(size, scratch) (static_cast<Dravik::GlyphScratch*>(scratch)->Take(size))
#define STBTT_free(p, scratch) (static_cast<Dravik::GlyphScratch*>(scratch)->Give(p))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <filesystem>
#include "platform/data/Resources.h"
#include "platform/ui/FontCheck.h"
#include "platform/ui/OverlayBuilder.h"

namespace Dravik {

struct Font::Info {
    stbtt_fontinfo font{};
    int ascent = 0, descent = 0, lineGap = 0;
    int numGlyphs = 0;
    GlyphScratch scratch;     // stb_truetype's memory and the coverage bitmap of one bake
    GlyphTable<Glyph> glyphs; // baked, by (pixel size << 32 | character)
    // The glyph of a character; 0 (the missing-glyph box) when the character map names
    // one the font does not have.
    int GlyphOf(char32_t cp) const {
        const int g = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
        return g > 0 && g < numGlyphs ? g : 0;
    }
};

namespace {
constexpr int kAtlasSize = 1024;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    DecodeUtf8(s, out);
    return out;
}

void DecodeUtf8(std::string_view s, std::u32string& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a stray continuation
        // byte or an invalid lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, length 3 gives the mask
        // 0x0F and the value 2; the next two bytes add six bits each, making 0x20AC.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only one byte is skipped, so valid characters behind it survive: E2
        // 41 42 decodes to U+FFFD, A, B.
        i += ok ? len : 1;
    }
}

std::shared_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, const std::string& name, std::string& error) {
    std::shared_ptr<Font> f(new Font());
    // stb_truetype keeps a pointer into this buffer and does not copy it, so the bytes must stay
    // unchanged for the life of the font.
    f->bytes_ = std::move(bytes);
    f->name_ = name;
    f->info_ = std::make_unique<Info>();
    std::string damage;
    // Runs before stbtt_InitFont, which does little bounds checking of its own. It also fills
    // numGlyphs, the limit that GlyphOf tests against.
    if (!CheckFontTables(f->bytes_.data(), f->bytes_.size(), damage, &f->info_->numGlyphs)) {
        // A file of another kind says so; a damaged font says where.
        error = name + ": " + (damage.rfind("not a TrueType font", 0) == 0 ? damage : "not a readable TrueType font (" + damage + ")");
        return nullptr;
    }
    if (!stbtt_InitFont(&f->info_->font, f->bytes_.data(), 0)) {
        error = name + ": not a readable TrueType font";
        return nullptr;
    }
    f->info_->font.userdata = &f->info_->scratch;
    stbtt_GetFontVMetrics(&f->info_->font, &f->info_->ascent, &f->info_->descent, &f->info_->lineGap);
    f->atlas_.id = NewOverlayImageId();
    f->atlas_.width = f->atlas_.height = kAtlasSize;
    f->atlas_.version = 1;
    f->atlas_.pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    // Colour is white everywhere with alpha 0; Bake later writes only the alpha channel.
    for (size_t i = 0; i < f->atlas_.pixels.size(); i += 4) f->atlas_.pixels[i] = f->atlas_.pixels[i + 1] = f->atlas_.pixels[i + 2] = 255;
    return f;
}

std::shared_ptr<Font> Font::LoadAsset(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    std::filesystem::path file;
    if (!Resources::ReadBytes(path, ".ttf", ResourceLimits::kFont, bytes, error, &file)) {
        error = "font: " + error;
        return nullptr;
    }
    return FromBytes(std::move(bytes), file.string(), error);
}

// Defined here, where Info is a complete type, so that it can be deleted.
Font::~Font() = default;

float Font::Ascent(float size) const { return info_->ascent * stbtt_ScaleForMappingEmToPixels(&info_->font, size); }
float Font::Descent(float size) const { return info_->descent * stbtt_ScaleForMappingEmToPixels(&info_->font, size); }
float Font::LineHeight(float size) const {
    // Descent is normally negative, so subtracting it adds height: 800, -200 and a gap of 0 make
    // 1000 font units, or 20 pixels at size 20 with 1000 units per em.
    return (info_->ascent - info_->descent + info_->lineGap) * stbtt_ScaleForMappingEmToPixels(&info_->font, size);
}

float Font::Advance(char32_t cp, float size) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info_->font, info_->GlyphOf(cp), &adv, &lsb);
    return adv * stbtt_ScaleForMappingEmToPixels(&info_->font, size);
}

float Font::Kerning(char32_t a, char32_t b, float size) const {
    return stbtt_GetGlyphKernAdvance(&info_->font, info_->GlyphOf(a), info_->GlyphOf(b)) *
           stbtt_ScaleForMappingEmToPixels(&info_->font, size);
}

bool Font::HasGlyph(char32_t cp) const { return info_->GlyphOf(cp) != 0; }

TextLayout Font::Layout(std::u32string_view text, float size, float maxWidth, float lineSpacing) const {
    TextLayout out;
    Layout(text, size, maxWidth, lineSpacing, out);
    return out;
}

void Font::Layout(std::u32string_view text, float size, float maxWidth, float lineSpacing, TextLayout& out) const {
    out.lines.clear();
    out.width = 0;
    out.lineHeight = LineHeight(size) * lineSpacing;
    size_t begin = 0;
    // Kerning counts only between two characters inside the range, so the first character of a
    // line gets none from the line before.
    auto widthOf = [&](size_t b, size_t e) {
        float w = 0;
        for (size_t i = b; i < e; ++i) w += Advance(text[i], size) + (i + 1 < e ? Kerning(text[i], text[i + 1], size) : 0);
        return w;
    };
    // Drops trailing spaces from both the range and the width. An empty range still adds a line,
    // so empty text yields one line and a final newline yields an empty last one.
    auto push = [&](size_t b, size_t e) {
        while (e > b && text[e - 1] == U' ') --e;
        out.lines.push_back({b, e, widthOf(b, e)});
    };
    float w = 0;
    size_t lastSpace = std::u32string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\n') {
            push(begin, i);
            begin = i + 1, w = 0, lastSpace = std::u32string_view::npos;
            continue;
        }
        float adv = Advance(c, size) + (i > begin ? Kerning(text[i - 1], c, size) : 0);
        // A space never causes a break; it may hang over the edge, and push trims it. Requiring i
        // > begin puts at least one character on each line, however narrow. With 10-unit
        // characters and a maximum of 35, "ab cd" overflows at c (30 + 10) and breaks at the
        // space. A maxWidth of 0 or less turns wrapping off.
        if (maxWidth > 0 && c != U' ' && w + adv > maxWidth && i > begin) {
            if (lastSpace != std::u32string_view::npos) {
                push(begin, lastSpace);
                begin = lastSpace + 1;
            } else {
                push(begin, i); // a word longer than the line breaks inside
                begin = i;
            }
            lastSpace = std::u32string_view::npos;
            // Characters after the break have moved to the new line, so their width is measured
            // again. The advance is redone too, because c loses its kerning if it now comes first.
            w = widthOf(begin, i);
            adv = Advance(c, size) + (i > begin ? Kerning(text[i - 1], c, size) : 0);
        }
        if (c == U' ') lastSpace = i;
        w += adv;
    }
    push(begin, text.size());
    for (const TextLine& l : out.lines) out.width = std::max(out.width, l.width);
    out.height = out.lines.size() * out.lineHeight;
}

Font::Glyph Font::Bake(char32_t cp, int pixelSize) {
    // Clamped before the key is built, so sizes 300 and 256 share one cache entry.
    pixelSize = std::clamp(pixelSize, 1, 256);
    uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | cp;
    if (const Glyph* known = info_->glyphs.Find(key)) return *known;
    // Memory from the previous bake can be reused, since its bitmap was already copied into the
    // atlas.
    info_->scratch.Reset();
    float scale = stbtt_ScaleForMappingEmToPixels(&info_->font, float(pixelSize));
    const int glyph = info_->GlyphOf(cp);
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info_->font, glyph, scale, scale, &x0, &y0, &x1, &y1);
    Glyph g;
    g.w = x1 - x0, g.h = y1 - y0, g.xoff = x0, g.yoff = y0;
    // A glyph box wider or taller than the atlas (a damaged outline) is left empty.
    if (g.w > kAtlasSize - 1 || g.h > kAtlasSize - 1 || g.w < 0 || g.h < 0) g.w = g.h = 0;
    const size_t area = static_cast<size_t>(g.w) * g.h;
    auto* bitmap = area > 0 ? static_cast<unsigned char*>(info_->scratch.Take(area)) : nullptr;
    if (!bitmap) g.w = g.h = 0; // out of memory: an empty glyph, as for a damaged one
    if (g.w > 0 && g.h > 0) {
        // Glyphs fill shelves from left to right with a one-pixel gap. At x = 1000 a glyph 30 wide
        // would need 1031 of 1024 pixels, so a new shelf starts below the tallest glyph of this
        // one.
        if (shelfX_ + g.w + 1 > kAtlasSize) shelfX_ = 0, shelfY_ += shelfH_ + 1, shelfH_ = 0;
        if (shelfY_ + g.h + 1 > kAtlasSize) { // full: start again
            // The cached rectangles point at space about to be overwritten, so they are all
            // forgotten together; resets_ records that this happened.
            info_->glyphs.Clear();
            shelfX_ = shelfY_ = shelfH_ = 0;
            ++resets_;
        }
        g.x = shelfX_, g.y = shelfY_;
        stbtt_MakeGlyphBitmap(&info_->font, bitmap, g.w, g.h, g.w, scale, scale, glyph);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                atlas_.pixels[(static_cast<size_t>(g.y + y) * kAtlasSize + g.x + x) * 4 + 3] = bitmap[static_cast<size_t>(y) * g.w + x];
        shelfX_ += g.w + 1;
        shelfH_ = std::max(shelfH_, g.h);
        // Changes only when pixels were written; an empty glyph such as a space leaves the version
        // alone.
        ++atlas_.version;
    }
    info_->scratch.Give(bitmap);
    // Added after a possible Clear above, so the new glyph stays cached. Empty glyphs are stored
    // as well, which spares measuring them again.
    info_->glyphs.Add(key, g);
    return g;
}

} // namespace Dravik
