#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/GlyphScratch.h"
#include "platform/ui/GlyphTable.h"

using namespace Dravik;

namespace {
std::shared_ptr<Font> FreshDejaVu() {
    const std::string root = std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data";
    std::ifstream in(root + "/Fonts/DejaVuSans.ttf", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    auto font = Font::FromBytes(std::move(bytes), "DejaVuSans.ttf", error);
    EXPECT_TRUE(font) << error;
    return font;
}
// The glyph's coverage as it lies in the atlas.
std::vector<uint8_t> Coverage(const Font& font, const Font::Glyph& g) {
    std::vector<uint8_t> out;
    const OverlayImage& atlas = font.Atlas();
    for (int y = g.y; y < g.y + g.h; ++y)
        for (int x = g.x; x < g.x + g.w; ++x) out.push_back(atlas.pixels[(static_cast<size_t>(y) * atlas.width + x) * 4 + 3]);
    return out;
}
} // namespace

TEST(GlyphTable, FindsEveryGlyphThroughGrowthAndAfterClear) {
    struct Value {
        int a = 0, b = 0;
    };
    GlyphTable<Value> table(16); // grows many times below
    auto key = [](int size, int cp) { return (static_cast<uint64_t>(size) << 32) | static_cast<uint32_t>(cp); };
    const int sizes[] = {1, 21, 22, 256}; // neighbouring sizes share every low bit
    for (int size : sizes)
        for (int cp = 32; cp < 1500; ++cp) table.Add(key(size, cp), {size, cp});
    EXPECT_EQ(table.Size(), 4u * (1500 - 32));
    for (int size : sizes)
        for (int cp = 32; cp < 1500; ++cp) {
            const Value* v = table.Find(key(size, cp));
            ASSERT_TRUE(v) << size << " " << cp;
            EXPECT_EQ(v->a, size);
            EXPECT_EQ(v->b, cp);
        }
    EXPECT_EQ(table.Find(key(23, 65)), nullptr);
    EXPECT_EQ(table.Find(key(21, 1500)), nullptr);
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(key(21, 65)), nullptr);
    table.Add(key(21, 65), {7, 8});
    ASSERT_TRUE(table.Find(key(21, 65)));
    EXPECT_EQ(table.Find(key(21, 65))->a, 7);
}

TEST(GlyphScratch, HandsOutTheBlockThenTheHeapAndStartsOverOnReset) {
    GlyphScratch scratch;
    auto* first = static_cast<unsigned char*>(scratch.Take(10));
    auto* second = static_cast<unsigned char*>(scratch.Take(3));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
    EXPECT_GE(second, first + 10) << "two takes overlap";
    // More than is left comes from the heap and goes back there (the leak check sees it).
    auto* big = static_cast<unsigned char*>(scratch.Take(GlyphScratch::kBytes));
    ASSERT_TRUE(big);
    EXPECT_TRUE(big + GlyphScratch::kBytes <= first || big >= first + GlyphScratch::kBytes) << "heap memory inside the block";
    big[GlyphScratch::kBytes - 1] = 1;
    scratch.Give(big);
    scratch.Give(second); // block memory: kept until Reset
    scratch.Reset();
    EXPECT_EQ(scratch.Take(1), first) << "Reset starts the block again";
}

// Baking reuses one scratch block and one table for every glyph; a glyph must come out
// the same whatever was baked before it, and after the atlas starts again.
TEST(Fonts, AGlyphBakesTheSameAfterOthersAndAfterTheAtlasStartsAgain) {
    auto alone = FreshDejaVu();
    auto busy = FreshDejaVu();
    ASSERT_TRUE(alone && busy);
    const Font::Glyph g = alone->Bake(U'g', 95);
    const std::vector<uint8_t> expected = Coverage(*alone, g);
    ASSERT_GT(g.w, 0);

    for (int size : {12, 200, 48})
        for (char32_t cp = U'A'; cp <= U'z'; ++cp) (void)busy->Bake(cp, size);
    const Font::Glyph after = busy->Bake(U'g', 95);
    EXPECT_EQ(after.w, g.w);
    EXPECT_EQ(after.h, g.h);
    EXPECT_EQ(after.xoff, g.xoff);
    EXPECT_EQ(after.yoff, g.yoff);
    EXPECT_EQ(Coverage(*busy, after), expected);

    // Large glyphs fill the atlas: it starts again, and 'g' is baked anew, not found stale.
    const uint32_t resets = Font::AtlasResets();
    for (char32_t cp = U'A'; cp <= U'z' && Font::AtlasResets() == resets; ++cp) (void)busy->Bake(cp, 256);
    ASSERT_GT(Font::AtlasResets(), resets);
    const Font::Glyph again = busy->Bake(U'g', 95);
    EXPECT_FALSE(again.x == after.x && again.y == after.y) << "the table kept a place the atlas gave away";
    EXPECT_EQ(Coverage(*busy, again), expected);
}
