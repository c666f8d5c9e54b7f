/*
 * Draws the overlay that a UI frame produces into a CPU pixel buffer and checks the colours found
 * there, then tests the polygon clipping behind partly filled images. The screen test lays out
 * elements in canvas units, runs a frame, rasterises the resulting commands and samples pixels at
 * half those coordinates. A second frame with the pointer held goes into a fresh buffer to show
 * the pressed look. The fill test needs no scene: it passes one square to Image::ApplyFill and
 * judges the returned polygons by total area and by which points they contain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "UiFixture.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace Dravik;
using Dravik::Testing::UiFixture;

namespace {

// A small software rasteriser for the overlay: pixel centres inside each triangle take
// the interpolated colour times the nearest texel, blended over what is there.
struct Raster {
    int w, h;
    std::vector<std::array<float, 4>> px;
    // The buffer starts as transparent black, so an alpha of 0 later proves that nothing was drawn
    // at a pixel.
    Raster(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, {0, 0, 0, 0}) {}
    std::array<float, 4> At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }

    // Red sits in the highest byte and alpha in the lowest: 0x0000FFFF gives {0, 0, 1, 1}.
    // Dividing 255 by 255.0f is exactly 1, which lets the opaque checks below compare without a
    // tolerance.
    static std::array<float, 4> Unpack(uint32_t c) {
        return {((c >> 24) & 255) / 255.0f, ((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f};
    }
    // Commands are drawn in list order, so later ones cover earlier ones. Each indexCount has to
    // be a multiple of three.
    void Draw(const Overlay2D& o) {
        for (const OverlayCommand& cmd : o.commands)
            for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; i += 3)
                Triangle(o.vertices[o.indices[i]], o.vertices[o.indices[i + 1]], o.vertices[o.indices[i + 2]], cmd.image);
    }
    void Triangle(const OverlayVertex& a, const OverlayVertex& b, const OverlayVertex& c, const OverlayImage* img) {
        // Twice the signed area. The weights below are divided by it, so their signs come out
        // right for either winding.
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // A triangle with no area covers no pixels, and would make the weights divide by zero.
        if (std::fabs(area) < 1e-9f) return;
        // The bounding box is cut to the buffer, so parts of a triangle off the screen never index
        // outside px.
        int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))), x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))), y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        auto col = Unpack(a.rgba); // one colour per polygon in this overlay
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float px_ = x + 0.5f, py = y + 0.5f;
                // Weight of corner a: the area of the triangle formed by b, c and the pixel
                // centre, as a share of the whole. It is 1 at a and 0 along the edge from b to c.
                float wa = ((b.x - px_) * (c.y - py) - (c.x - px_) * (b.y - py)) / area;
                float wb = ((c.x - px_) * (a.y - py) - (a.x - px_) * (c.y - py)) / area;
                float wc = 1 - wa - wb;
                // A centre exactly on an edge has a zero weight and counts as inside.
                if (wa < 0 || wb < 0 || wc < 0) continue;
                std::array<float, 4> t{1, 1, 1, 1};
                if (img) {
                    float u = wa * a.u + wb * b.u + wc * c.u, v = wa * a.v + wb * b.v + wc * c.v;
                    // At u = 1 the product equals the width, one past the last texel, so the clamp
                    // brings it back to width - 1.
                    int tx = std::clamp(int(u * img->width), 0, img->width - 1), ty = std::clamp(int(v * img->height), 0, img->height - 1);
                    const uint8_t* p = &img->pixels[(static_cast<size_t>(ty) * img->width + tx) * 4];
                    t = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
                }
                float sa = col[3] * t[3];
                auto& d = px[static_cast<size_t>(y) * w + x];
                // The source colour is multiplied by its alpha here, so the buffer holds
                // premultiplied colour: white at alpha 0.5 over an empty pixel leaves 0.5 in all
                // four channels.
                for (int k = 0; k < 3; ++k) d[k] = col[k] * t[k] * sa + d[k] * (1 - sa);
                d[3] = sa + d[3] * (1 - sa);
            }
    }
};

} // namespace

using Overlay = UiFixture;

// A start button, a half-way slider, a half-filled bar and a Russian label, built into the
// overlay and drawn on the CPU. Screen 540 x 960: one canvas unit is half a pixel.
TEST_F(Overlay, ScreenWithButtonSliderFillAndRussianLabel) {
    Input::SetScreenSize(540, 960);
    Image& button = Box("Start", {540, 1500}, {600, 200}, Color{0, 0, 1, 1});
    button.shape = ImageShape::RoundedRect;
    button.cornerRadius = 60;
    button.Object().AddComponent<Button>();

    Image& track = Box("Slider", {540, 1100}, {800, 40}, Color{0.6f, 0.6f, 0.6f, 1});
    auto& slider = track.Object().AddComponent<Slider>();
    RectTransform& fill = Element("Fill", {0, 0}, {0, 0}, &track.Object());
    // With a zero size the fill covers just the area between its anchors, so the slider can resize
    // it by moving anchorMax.x.
    fill.anchorMin = {0, 0}, fill.anchorMax = {1, 1};
    fill.Object().AddComponent<Image>().color = Color{0, 1, 0, 1};
    slider.fillRect = &fill;
    slider.SetValue(0.5f);

    Image& bar = Box("Bar", {540, 800}, {400, 100}, Color{1, 0, 0, 1});
    bar.fill = ImageFill::Horizontal;
    bar.SetFillAmount(0.5f);

    RectTransform& labelRect = Element("Label", {540, 500}, {600, 150});
    auto& label = labelRect.Object().AddComponent<Text>();
    label.color = Color::Black();
    label.fontSize = 80;
    label.SetText("Привет");

    Frame(false, {0, 0});
    Raster r(540, 960);
    r.Draw(FrameOverlay());
    // Takes canvas units and halves them to get a pixel; y is not flipped.
    auto colour = [&](float cx, float cy) { return r.At(int(cx / 2), int(cy / 2)); };
    using C = std::array<float, 4>;

    EXPECT_EQ(colour(540, 1500), (C{0, 0, 1, 1})) << "button centre";
    EXPECT_EQ(colour(246, 1500)[2], 1.0f) << "button's left edge, between the corners";
    // The button's lower-left corner is at (240, 1400), so its corner circle is centred at (300,
    // 1460) with radius 60. This sample's pixel centre is (247, 1407), about 75 units away, hence
    // outside.
    EXPECT_EQ(colour(246, 1406)[3], 0.0f) << "outside the rounded corner";
    EXPECT_EQ(colour(340, 1100), (C{0, 1, 0, 1})) << "slider fill, first half";
    EXPECT_EQ(colour(740, 1100), (C{0.6f, 0.6f, 0.6f, 1})) << "slider track, second half";
    EXPECT_EQ(colour(440, 800), (C{1, 0, 0, 1})) << "bar, filled half";
    EXPECT_EQ(colour(640, 800)[3], 0.0f) << "bar, empty half";

    // The label's ink: dark pixels centred in its rectangle, inside it.
    int ink = 0, minX = 9999, maxX = -1, minY = 9999, maxY = -1;
    // The y limits keep the other elements out of the count: the bar, the nearest one above,
    // starts at pixel row 375.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x)
            if (y > 150 && y < 350 && r.At(x, y)[3] > 0.5f) {
                ++ink;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Also catches a label that drew nothing, for which the bounds would still hold their starting
    // values.
    EXPECT_GT(ink, 500);
    EXPECT_NEAR((minX + maxX) / 2.0f, 270, 6);
    // The label is 150 units high, 75 pixels, centred on row 250; 38 is half of that rounded up.
    EXPECT_GE(minY, 250 - 38);
    EXPECT_LE(maxY, 250 + 38);
    // Font size 80 in canvas units is 40 pixels on this screen, so the layout is measured at 40.
    EXPECT_NEAR(maxX - minX, label.ResolvedFont()->Layout(DecodeUtf8("Привет"), 40, 0).width, 10) << "ink width in pixels, within the side bearings";

    // Held, the button darkens and shrinks a little.
    Frame(true, {270, 750});
    Raster held(540, 960);
    held.Draw(FrameOverlay());
    EXPECT_NEAR(held.At(270, 750)[2], 0.78f, 0.01f);
    // At a scale of 0.95 the half-width falls from 300 to 285 units, moving the left edge from
    // pixel 120 to 127.5.
    EXPECT_EQ(held.At(124, 750)[3], 0.0f) << "the left edge moved in";
}

TEST(OverlayFill, RadialFillKeepsTheSweptPart) {
    Rect r{-50, -50, 100, 100};
    // The corners run counter-clockwise, which makes the area below positive and puts the inside
    // to the left of each edge.
    std::vector<UiPolygon> quad = {{{{-50, -50}, {0, 1}}, {{50, -50}, {1, 1}}, {{50, 50}, {1, 0}}, {{-50, 50}, {0, 0}}}};
    auto area = [](const std::vector<UiPolygon>& ps) {
        float a = 0;
        for (auto& p : ps)
            for (size_t i = 0; i < p.size(); ++i) {
                // Shoelace sum; the modulo joins the last corner back to the first.
                Vec2 u = p[i].pos, v = p[(i + 1) % p.size()].pos;
                a += (u.x * v.y - v.x * u.y) / 2;
            }
        return a;
    };
    auto inside = [](const std::vector<UiPolygon>& ps, Vec2 q) {
        for (auto& p : ps) {
            bool in = true;
            for (size_t i = 0; i < p.size(); ++i) {
                Vec2 u = p[i].pos, v = p[(i + 1) % p.size()].pos;
                // A negative cross product means the point lies to the right of the edge, so
                // outside. This works for convex counter-clockwise polygons; the small tolerance
                // accepts points on an edge.
                if ((v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x) < -1e-4f) in = false;
            }
            if (in) return true;
        }
        return false;
    };
    // The sweep is by angle: eighths cover eighths of a square, 0.4 (144 degrees) a bit more.
    for (float amount : {0.0f, 0.125f, 0.25f, 0.5f, 0.625f, 0.75f, 1.0f})
        EXPECT_NEAR(area(Image::ApplyFill(quad, r, ImageFill::Radial, amount, 0, true)), 10000 * amount, 1.0f) << amount;
    // 144 degrees is 9 past the lower right corner. The sweep line meets the bottom edge at x = 50
    // / tan(54) = 36.3, so 13.7 of that edge is added. Three eighths are 3750, and the extra
    // triangle of height 50 adds 25 * 13.7, about 342.
    float beyond = 50 - 50 / std::tan(54 * kDeg2Rad); // past 135 degrees, along the bottom edge
    EXPECT_NEAR(area(Image::ApplyFill(quad, r, ImageFill::Radial, 0.4f, 0, true)), 3750 + 25 * beyond, 0.5f);
    auto quarter = Image::ApplyFill(quad, r, ImageFill::Radial, 0.25f, 0, true);
    EXPECT_TRUE(inside(quarter, {25, 25})) << "clockwise from twelve: the upper right";
    EXPECT_FALSE(inside(quarter, {-25, 25}));
    auto ccw = Image::ApplyFill(quad, r, ImageFill::Radial, 0.25f, 0, false);
    EXPECT_TRUE(inside(ccw, {-25, 25}));
    // Origin 1 fills from the right: 0.3 keeps x from 20 to 50, which contains (40, 0).
    auto right = Image::ApplyFill(quad, r, ImageFill::Horizontal, 0.3f, 1, true);
    EXPECT_NEAR(area(right), 3000, 0.5f);
    EXPECT_TRUE(inside(right, {40, 0}));
    EXPECT_NEAR(area(Image::ApplyFill(quad, r, ImageFill::Vertical, 0.6f, 0, true)), 6000, 0.5f);
}
