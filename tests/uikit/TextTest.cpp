/*
 * Checks text measuring from the font file up to a label: metrics scaled to a font size, line
 * breaking, glyph pixels in the atlas, load errors, and a Text component that measures through its
 * font. The Fonts tests call DejaVu(), which sets the resource root before loading, and the
 * wrapping test turns a line's index range back into text with Slice(). The Labels test gets its
 * root, scene and canvas from the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiFixture.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

using namespace Dravik;
using Dravik::Testing::UiFixture;

namespace {
// The Fonts tests run without UiFixture, so the root is set here before the asset is fetched;
// DRAVIK_DATA overrides the default folder.
std::shared_ptr<Font> DejaVu() {
    Resources::SetRoot(std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data");
    return AssetCache<Font>::Get("Fonts/DejaVuSans");
}
// Takes the half-open range from begin to end. Characters are cut to one byte, so this suits ASCII
// text only.
std::string Slice(const std::u32string& s, const TextLine& l) {
    std::string out;
    for (size_t i = l.begin; i < l.end; ++i) out += static_cast<char>(s[i]);
    return out;
}
} // namespace

TEST(Fonts, DejaVuSansMeasuresAsItsMetricsSay) {
    auto font = DejaVu();
    // DejaVu Sans: 2048 units per em, ascent 1901, descent -483, advances "H" 1540, "i" 569.
    EXPECT_NEAR(font->Ascent(100), 92.82f, 0.01f);
    EXPECT_NEAR(font->Descent(100), -23.58f, 0.01f);
    // Ascent minus descent, scaled: (1901 + 483) * 100 / 2048 = 116.41, so there is no extra line
    // gap.
    EXPECT_NEAR(font->LineHeight(100), 116.41f, 0.01f);
    EXPECT_NEAR(font->Layout(U"H", 100, 0).width, 75.20f, 0.01f);
    EXPECT_NEAR(font->Layout(U"iii", 100, 0).width, 3 * 27.78f, 0.03f);
    TextLayout hello = font->Layout(U"Hello", 40, 0);
    EXPECT_EQ(hello.lines.size(), 1u);
    EXPECT_NEAR(hello.width, font->Layout(U"Hello", 80, 0).width / 2, 1e-3) << "widths scale with the size";
}

TEST(Fonts, WrappingBreaksAtSpacesThenInsideLongWords) {
    auto font = DejaVu();
    const std::u32string text = U"Hello brave new world";
    // A width of 0 turns wrapping off, so this is the plain width of two words. One unit more
    // keeps them together; one unit less sends "brave" to the next line.
    float first = font->Layout(U"Hello brave", 50, 0).width;
    struct Case { float maxWidth; std::vector<std::string> lines; };
    const Case cases[] = {
        {0, {"Hello brave new world"}},
        {first + 1, {"Hello brave", "new world"}},
        {first - 1, {"Hello", "brave new", "world"}},
    };
    for (const Case& c : cases) {
        TextLayout layout = font->Layout(text, 50, c.maxWidth);
        std::vector<std::string> got;
        for (const TextLine& l : layout.lines) {
            got.push_back(Slice(text, l));
            if (c.maxWidth > 0) {
                EXPECT_LE(l.width, c.maxWidth) << got.back();
            }
        }
        EXPECT_EQ(got, c.lines) << c.maxWidth;
        EXPECT_FLOAT_EQ(layout.height, layout.lines.size() * font->LineHeight(50));
        // A wrapped line is as wide as its words laid out alone, so the space at the break adds
        // nothing.
        EXPECT_NEAR(layout.lines[0].width, font->Layout(DecodeUtf8(c.lines[0]), 50, 0).width, 1e-3);
    }
    // Narrower than most words: they break inside, every line fits and no letter is lost.
    float narrow = font->Layout(U"Hel", 50, 0).width + 0.5f;
    TextLayout tight = font->Layout(text, 50, narrow);
    std::string joined;
    for (const TextLine& l : tight.lines) {
        EXPECT_LE(l.width, narrow);
        EXPECT_GT(l.end, l.begin);
        joined += Slice(text, l);
    }
    EXPECT_EQ(Slice(text, tight.lines[0]), "Hel");
    // The three spaces are gone because they fall at breaks and belong to no line.
    EXPECT_EQ(joined, "Hellobravenewworld");
    // The empty line between the two breaks counts, and the spacing of 1.5 multiplies the height
    // of all three lines.
    TextLayout breaks = font->Layout(U"one\n\ntwo", 50, 0, 1.5f);
    EXPECT_EQ(breaks.lines.size(), 3u);
    EXPECT_FLOAT_EQ(breaks.height, 3 * 1.5f * font->LineHeight(50));
}

TEST(Fonts, CyrillicGlyphsHaveInk) {
    auto font = DejaVu();
    for (char32_t cp : DecodeUtf8("Привет")) {
        ASSERT_TRUE(font->HasGlyph(cp)) << static_cast<uint32_t>(cp);
        // Baking comes before the atlas is read, so the glyph's rectangle and pixels are there to
        // count.
        const Font::Glyph& g = font->Bake(cp, 48);
        ASSERT_GT(g.w, 0);
        ASSERT_GT(g.h, 0);
        int ink = 0;
        const OverlayImage& atlas = font->Atlas();
        // Pixels take four bytes with alpha last, hence * 4 + 3; alpha above 128 counts as ink.
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) ink += atlas.pixels[(static_cast<size_t>(y) * atlas.width + x) * 4 + 3] > 128;
        EXPECT_GT(ink, 20) << static_cast<uint32_t>(cp);
    }
    EXPECT_EQ(DecodeUtf8("Привет").size(), 6u);
    // The byte 0xFF cannot occur in UTF-8 and decodes to the replacement character.
    EXPECT_EQ(DecodeUtf8("a\xff").back(), U'\xFFFD');
}

TEST(Fonts, BadFontFilesGiveOneLineErrors) {
    // Called for its side effect of setting the resource root; the font itself is not used.
    DejaVu();
    std::string error;
    EXPECT_EQ(Font::FromBytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!'}, "Fonts/Broken.ttf", error), nullptr);
    EXPECT_EQ(error, "Fonts/Broken.ttf: not a TrueType font");
    EXPECT_EQ(Font::LoadAsset("Fonts/Missing", error), nullptr);
    EXPECT_NE(error.find("Fonts/Missing"), std::string::npos) << error;
    EXPECT_EQ(Font::LoadAsset("../etc/passwd", error), nullptr);
    EXPECT_NE(error.find("leaves the data folder"), std::string::npos) << error;
}

using Labels = UiFixture;

TEST_F(Labels, MeasureWrapsAtTheElementsWidthAndFontsChangeByPath) {
    RectTransform& rt = Element("Label", {540, 960}, {300, 100});
    auto& label = rt.Object().AddComponent<Text>();
    label.fontSize = 50;
    label.SetText("Hello brave new world");
    TextLayout wrapped = label.Measure();
    EXPECT_GE(wrapped.lines.size(), 2u);
    EXPECT_LE(wrapped.width, 300);
    label.wrap = false;
    EXPECT_EQ(label.Measure().lines.size(), 1u);
    float dejavu = label.Measure().width;
    label.SetFont("Fonts/NotoSans");
    // The text is the same, so a different width shows that the new path reached the measurement.
    EXPECT_NE(label.Measure().width, dejavu);
    EXPECT_EQ(label.ResolvedFont()->Name().find("NotoSans") != std::string::npos, true);
}
