// A TrueType font asset loaded by resource path ("Fonts/DejaVuSans", ".ttf" optional)
// with stb_truetype. Metrics are exact at any size (em size in units); glyph bitmaps are
// baked on demand per whole pixel size into one RGBA atlas (white, coverage in alpha)
// that the overlay draws from. When the atlas is full it starts again empty and
// AtlasResets() counts up, so a caller that was mid-frame rebuilds that frame. Baking a
// glyph asks the heap for nothing (kept working memory and table), so a label growing
// through new pixel sizes in play costs no allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Overlay2D.h"

namespace Dravik {

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void DecodeUtf8(std::string_view text, std::u32string& out); // into `out` (cleared first)

struct TextLine {
    size_t begin = 0, end = 0; // code point range, without the line break or trailing spaces
    float width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0;      // widest line
    float height = 0;     // lines x line height
    float lineHeight = 0;
};

class Font {
public:
    static std::shared_ptr<Font> LoadAsset(const std::string& path, std::string& error);
    static std::shared_ptr<Font> FromBytes(std::vector<unsigned char> bytes, const std::string& name, std::string& error);
    ~Font();

    const std::string& Name() const { return name_; }
    float Ascent(float size) const;     // above the baseline, positive
    float Descent(float size) const;    // below the baseline, negative
    float LineHeight(float size) const; // ascent - descent + line gap
    float Advance(char32_t cp, float size) const;
    float Kerning(char32_t a, char32_t b, float size) const;
    bool HasGlyph(char32_t cp) const;

    // Lines of `text` at `size`; maxWidth > 0 wraps at spaces (and inside a word longer
    // than a line); "\n" always breaks.
    TextLayout Layout(std::u32string_view text, float size, float maxWidth, float lineSpacing = 1) const;
    // The same into `out`, reusing its storage.
    void Layout(std::u32string_view text, float size, float maxWidth, float lineSpacing, TextLayout& out) const;

    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0; // in the atlas
        int xoff = 0, yoff = 0;         // bitmap's top-left from the pen on the baseline, y down
    };
    // The glyph baked at `pixelSize` (1..256), baking it now if needed.
    Glyph Bake(char32_t cp, int pixelSize);
    const OverlayImage& Atlas() const { return atlas_; }
    static uint32_t AtlasResets() { return resets_; }

private:
    Font() = default;
    struct Info;
    std::unique_ptr<Info> info_;
    std::vector<unsigned char> bytes_;
    std::string name_;
    OverlayImage atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    static inline uint32_t resets_ = 0;
};

} // namespace Dravik
