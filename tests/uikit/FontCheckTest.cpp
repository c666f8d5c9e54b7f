/*
 * Feeds whole and deliberately broken TrueType files to the font loader and checks what it accepts
 * and what it says when it refuses. ReadFont supplies the bytes, TableAt finds a table in them,
 * and the Put helpers overwrite single fields in place. Each damage is applied to a fresh copy of
 * a good font, which then goes through Font::FromBytes. Fonts that load in the shipped and random
 * tests are also run through UseFont, so that reading and drawing are exercised as well as
 * loading.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/ui/Font.h"
#include "platform/ui/FontCheck.h"

using namespace Dravik;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so each test asserts that the
// bytes are there before indexing into them.
std::vector<unsigned char> ReadFont(const char* name) {
    const std::string dir = std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data";
    std::ifstream in(dir + "/Fonts/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files store numbers high byte first: 00 01 00 00 reads as 65536. The casts come before the
// shifts so that a high byte of 0x80 or more does not land in the sign bit of an int. The caller
// keeps at + 3 within the buffer.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
// Where a table starts, from the directory.
size_t TableAt(const std::vector<unsigned char>& b, const char* tag) {
    // The directory follows a 12-byte header whose bytes 4 and 5 hold the table count. Each
    // 16-byte record has its tag at 0, the table's offset at 8 and its length at 12.
    const int count = b[4] << 8 | b[5];
    for (int i = 0; i < count; ++i)
        if (std::equal(tag, tag + 4, b.begin() + 12 + 16 * i)) return U32(b, 12 + 16 * i + 8);
    // Zero means the tag was not found. Callers add field offsets without checking, so a missing
    // table would send their writes into the file's header.
    return 0;
}

// Everything the game asks of a font: metrics, kerning and glyphs baked into the atlas.
void UseFont(Font& font) {
    const std::u32string text = U"Hello, World! Привет 0123 AVAWTo";
    (void)font.Layout(text, 40, 200);
    for (char32_t c : text) {
        (void)font.HasGlyph(c);
        (void)font.Bake(c, 48);
    }
    (void)font.Kerning(U'A', U'V', 40);
}

const char* const kShipped[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "NotoSans.ttf", "NotoSans-Bold.ttf"};

} // namespace

TEST(FontCheck, ShippedFontsPassAndDrawEveryScript) {
    for (const char* name : kShipped) {
        std::vector<unsigned char> bytes = ReadFont(name);
        ASSERT_FALSE(bytes.empty()) << name;
        std::string error;
        int glyphs = 0;
        EXPECT_TRUE(CheckFontTables(bytes.data(), bytes.size(), error, &glyphs)) << name << ": " << error;
        EXPECT_GT(glyphs, 500) << name;
        auto font = Font::FromBytes(bytes, name, error);
        ASSERT_TRUE(font) << name << ": " << error;
        EXPECT_TRUE(font->HasGlyph(U'Ж')) << name;
        UseFont(*font);
    }
}

// Each kind of damage is refused before the rasteriser sees it, with a line that says
// which part of the file is wrong.
TEST(FontCheck, DamagedFontsAreRefusedNamingWhatIsWrong) {
    const std::vector<unsigned char> good = ReadFont("DejaVuSans.ttf");
    ASSERT_FALSE(good.empty());
    using Damage = std::function<void(std::vector<unsigned char>&)>;
    // Each damage edits a copy in place, and mustContain is the part of the message that names it.
    // The oversized table length also tests for wrapping: an offset of 0x100 plus 0xFFFFFFF0 is
    // only 0xF0 in 32 bits, which would look like a place inside the file.
    const struct {
        const char* what;
        Damage damage;
        const char* mustContain;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "shorter than a font header"},
        {"cut to 1,024 bytes", [](auto& b) { b.resize(1024); }, "past the end of the file"},
        {"cut in half", [](auto& b) { b.resize(b.size() / 2); }, "past the end of the file"},
        {"a text file", [](auto& b) { b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}); },
         "Fonts/Damaged.ttf: not a TrueType font"},
        {"every table offset past the end",
         [](auto& b) {
             const int n = b[4] << 8 | b[5];
             for (int i = 0; i < n; ++i) Put32(b, 12 + 16 * i + 8, static_cast<uint32_t>(b.size() + 1000));
         },
         "lies past the end of the file"},
        {"a table length past the end", [](auto& b) { Put32(b, 12 + 12, 0xFFFFFFF0u); }, "past the end of the file"},
        {"a directory longer than the file", [](auto& b) { Put16(b, 4, 0xFFFF); }, "table directory"},
        {"no glyphs", [](auto& b) { Put16(b, TableAt(b, "maxp") + 4, 0); }, "no glyphs"},
        {"more glyphs than locations", [](auto& b) { Put16(b, TableAt(b, "maxp") + 4, 0xFFFF); }, "\"loca\" table is too short"},
        {"zero units per em", [](auto& b) { Put16(b, TableAt(b, "head") + 18, 0); }, "units per em"},
        {"unknown location format", [](auto& b) { Put16(b, TableAt(b, "head") + 50, 7); }, "location format"},
        {"a glyph past the glyph table",
         [](auto& b) {
             // The low byte of the location format is 1 for 32-bit entries; otherwise entries are
             // 16-bit and hold half the offset, so 0xFFF0 means 131,040. Entry 5 is both the end
             // of glyph 4 and the start of glyph 5.
             const size_t loca = TableAt(b, "loca");
             const bool longOffsets = (b[TableAt(b, "head") + 51]) == 1;
             if (longOffsets) Put32(b, loca + 4 * 5, 0x7FFFFFF0u);
             else Put16(b, loca + 2 * 5, 0xFFF0);
         },
         "outside the glyph table"},
        {"no horizontal metrics", [](auto& b) { Put16(b, TableAt(b, "hhea") + 34, 0); }, "horizontal metrics"},
        {"a character map past its end",
         [](auto& b) {
             const size_t cmap = TableAt(b, "cmap");
             const int n = b[cmap + 2] << 8 | b[cmap + 3];
             // Subtable offsets count from the start of cmap. All records are overwritten, so
             // whichever one a reader picks is bad.
             for (int i = 0; i < n; ++i) Put32(b, cmap + 4 + 8 * i + 4, 0x00FFFFF0u);
         },
         "character map"},
        {"a damaged binary search in the character map",
         [](auto& b) {
             const size_t cmap = TableAt(b, "cmap");
             const int n = b[cmap + 2] << 8 | b[cmap + 3];
             for (int i = 0; i < n; ++i) {
                 const size_t sub = cmap + U32(b, cmap + 4 + 8 * i + 4);
                 // Only format 4 has its search range at byte 8, hence the test before writing.
                 // Records sharing a subtable just write the same value again.
                 if ((b[sub] << 8 | b[sub + 1]) == 4) Put16(b, sub + 8, 0xFFFE);
             }
         },
         "format 4 is damaged"},
        {"a missing required table",
         [](auto& b) {
             const int n = b[4] << 8 | b[5];
             // Renaming the tag to "xmtx" leaves sizes and offsets intact, so only the lookup by
             // name can fail.
             for (int i = 0; i < n; ++i)
                 if (std::equal(b.begin() + 12 + 16 * i, b.begin() + 16 + 16 * i, "hmtx")) b[12 + 16 * i] = 'x';
         },
         "no \"hmtx\" table"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(Font::FromBytes(bytes, "Fonts/Damaged.ttf", error)) << c.what;
        // rfind with position 0 matches only at the very start, so this checks that the message
        // begins with the font's name.
        EXPECT_EQ(error.rfind("Fonts/Damaged.ttf: not a ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.mustContain), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

// Damage anywhere: a font either is refused or reads and draws within its bytes (the
// sanitizer build turns any read past them into a failure).
TEST(FontCheck, FontsDamagedAtRandomAreRefusedOrDrawWithinTheirBytes) {
    // The fixed seed repeats the same damage on every run. Both fonts draw from one generator, so
    // changing the number of rounds also changes what the second font gets.
    std::mt19937 random(20261226);
    for (const char* name : {"DejaVuSans.ttf", "NotoSans.ttf"}) {
        const std::vector<unsigned char> good = ReadFont(name);
        ASSERT_FALSE(good.empty());
        // Even rounds use this offset as the modulus for positions, so it must not be zero.
        const size_t glyf = TableAt(good, "glyf");
        int refused = 0, drawn = 0;
        for (int round = 0; round < 60; ++round) {
            std::vector<unsigned char> bytes = good;
            // Half the rounds hit the tables before the outlines, where every offset is.
            const size_t span = round % 2 ? bytes.size() : glyf;
            for (int k = 0; k < 8; ++k) bytes[random() % span] = static_cast<unsigned char>(random());
            std::string error;
            auto font = Font::FromBytes(std::move(bytes), name, error);
            if (!font) {
                ++refused;
                EXPECT_FALSE(error.empty());
                continue;
            }
            ++drawn;
            UseFont(*font);
        }
        // Both outcomes must occur for each font; otherwise a loader that refused everything, or
        // one that accepted everything, would pass.
        EXPECT_GT(drawn, 0) << name << ": damage to outlines alone still draws";
        EXPECT_GT(refused, 0) << name;
    }
}
