/*
 * Turns an image element into coloured polygons once per frame, and holds the drawing helpers
 * shared through Graphic. Populate lays out quads in the element's own space, ApplyFill cuts them
 * down to the filled part, and Emit moves them to the screen and hands them to the builder. The
 * fill has to come before Emit, because it is measured against the element's own rectangle and
 * Emit overwrites the positions.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

void Image::Describe(Fields<Image>& f) {
    // `color` and `raycastTarget` are declared in Graphic, so &Image::color is a pointer to a
    // Graphic member; these two name their field type instead of leaving it to deduction.
    f.Add<Color>("color", &Image::color).Add<bool>("raycastTarget", &Image::raycastTarget).Add("shape", &Image::shape)
        .Add("cornerRadius", &Image::cornerRadius).Add("ringThickness", &Image::ringThickness)
        .Add("texture", &Image::texture).Add("fill", &Image::fill).Add("fillAmount", &Image::fillAmount)
        .Add("fillOrigin", &Image::fillOrigin).Add("fillClockwise", &Image::fillClockwise);
}

RectTransform* Graphic::Rect() const {
    uint64_t version = GetScene().HierarchyVersion();
    // A null result is kept as well, until the version changes.
    if (version != rectVersion_) {
        rectVersion_ = version;
        rect_ = Object().GetComponent<RectTransform>();
    }
    return rect_;
}

uint32_t Graphic::VertexColor(const GraphicContext& ctx) const {
    Color c{color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * ctx.alpha};
    // Clamped after multiplying, so a tint above 1 can brighten: 0.5 x 1.6 gives 0.8.
    c = {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)};
    return c.ToRGBA8();
}

void Graphic::Emit(OverlayBuilder& out, const GraphicContext& ctx, const OverlayImage* image, PolygonList& polys) const {
    uint32_t rgba = VertexColor(ctx);
    for (UiPolygon& p : polys) {
        // Overwrites the points, so emitting the same list twice would transform it twice.
        for (UiVertex& v : p) v.pos = ctx.toScreen.Apply(v.pos);
        out.Polygon(image, p, rgba);
    }
}

// Keeps the share `amount` of the polygons, measured over `r` and not over their own extent. A
// full fill leaves the list untouched, an empty one clears it.
void Image::ApplyFill(PolygonList& polys, const Dravik::Rect& r, ImageFill fill, float amount, int origin,
                      bool clockwise) {
    amount = Clamp01(amount);
    if (fill == ImageFill::None || amount >= 1) return;
    if (amount <= 0) {
        polys.Clear();
        return;
    }
    // Keeps the side where dot(n, p) + k >= 0. The result is built in the scratch polygon and
    // swapped in.
    auto keep = [&](Vec2 n, float k) {
        for (UiPolygon& p : polys) {
            ClipPolygon(p, n, k, polys.Scratch());
            p.swap(polys.Scratch());
        }
    };
    if (fill == ImageFill::Horizontal) {
        // With x 10, width 200 and amount 0.25, origin 0 keeps x up to 60, and origin 1 keeps x
        // from 160.
        float edge = origin == 1 ? r.x + r.width * (1 - amount) : r.x + r.width * amount;
        origin == 1 ? keep({1, 0}, -edge) : keep({-1, 0}, edge);
        return;
    }
    if (fill == ImageFill::Vertical) {
        float edge = origin == 1 ? r.y + r.height * (1 - amount) : r.y + r.height * amount;
        origin == 1 ? keep({0, 1}, -edge) : keep({0, -1}, edge);
        return;
    }
    // Radial: the swept wedge in pieces of at most 90 degrees, each convex. The pieces go
    // after the source polygons, which are dropped at the end.
    const size_t sources = polys.size();
    Vec2 c = r.Center();
    float sweep = 360 * amount;
    float dirSign = clockwise ? -1.0f : 1.0f;
    // Starts at 90 degrees (+y). Amount 0.6 sweeps 216 degrees in pieces of 90, 90 and 36;
    // clockwise they end at 0, -90 and -126. The small tolerance avoids a sliver from rounding.
    for (float done = 0; done < sweep - 1e-4f; done += 90) {
        float a0 = 90 + dirSign * done, a1 = 90 + dirSign * std::min(done + 90, sweep);
        // Ordering the angles lets the same two half-planes serve both directions.
        float lo = std::min(a0, a1) * kDeg2Rad, hi = std::max(a0, a1) * kDeg2Rad;
        Vec2 dLo{std::cos(lo), std::sin(lo)}, dHi{std::cos(hi), std::sin(hi)};
        // Counter-clockwise of dLo: cross(dLo, p - c) >= 0; clockwise of dHi: cross(p - c, dHi) >= 0.
        Vec2 nLo{-dLo.y, dLo.x}, nHi{dHi.y, -dHi.x};
        for (size_t i = 0; i < sources; ++i) {
            polys.Add();
            // Looked up after Add(), so it holds even if adding moves the list's storage.
            UiPolygon& q = polys[polys.size() - 1];
            ClipPolygon(polys[i], nLo, -Vec2::Dot(nLo, c), q);
            ClipPolygon(q, nHi, -Vec2::Dot(nHi, c), polys.Scratch());
            q.swap(polys.Scratch());
            // Fewer than three points means this source lies outside the wedge.
            if (q.size() < 3) polys.RemoveLast();
        }
    }
    polys.DropFront(sources);
}

// The same cut for callers with a plain vector: copies into a list and back.
std::vector<UiPolygon> Image::ApplyFill(std::vector<UiPolygon> polys, const Dravik::Rect& r, ImageFill fill,
                                        float amount, int origin, bool clockwise) {
    PolygonList list;
    for (const UiPolygon& p : polys) list.Add() = p;
    ApplyFill(list, r, fill, amount, origin, clockwise);
    return {list.begin(), list.end()};
}

void Image::Populate(OverlayBuilder& out, const GraphicContext& ctx) {
    const Dravik::Rect& r = ctx.rect;
    if (r.width <= 0 || r.height <= 0) return;
    PolygonList& polys = out.Polygons();
    const OverlayImage* image = nullptr;
    float ppu = std::max(ctx.pixelsPerUnit, 1e-6f);
    // A texture takes precedence over the shape.
    if (!texture.Empty()) {
        image = &texture.Get()->image;
        polys.AddQuad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1);
    } else if (shape == ImageShape::Circle || shape == ImageShape::Ring) {
        // Sized by the longer side, so an oblong rectangle squeezes the sprite instead of
        // enlarging it.
        int radius = std::max(1, static_cast<int>(std::lround(std::max(r.width, r.height) * ppu / 2)));
        int thick = static_cast<int>(std::lround(ringThickness * ppu));
        image = shape == ImageShape::Circle ? &Sprites::Circle(radius) : &Sprites::Ring(radius, thick);
        // The sprite has a one-pixel clear border: stretch its disc over the rectangle.
        float pad = 1.0f / image->width;
        polys.AddQuad(r.x, r.y, r.x + r.width, r.y + r.height, pad, pad, 1 - pad, 1 - pad);
    } else if (shape == ImageShape::RoundedRect && cornerRadius > 0) {
        // Corners may not overlap: a 100 x 20 rectangle with radius 16 gets 10.
        float rad = std::min({cornerRadius, r.width / 2, r.height / 2});
        int px = std::max(1, static_cast<int>(std::lround(rad * ppu)));
        image = &Sprites::Circle(px);
        // `um` is the disc's centre: one clear pixel plus the radius. The middle row and column
        // use it at both ends, stretching that one spot.
        float size = float(image->width), u1 = 1.0f / size, um = (px + 1.0f) / size, u2 = 1 - u1;
        float xs[4] = {r.x, r.x + rad, r.x + r.width - rad, r.x + r.width};
        float ys[4] = {r.y, r.y + rad, r.y + r.height - rad, r.y + r.height};
        float us[4] = {u1, um, um, u2};
        float vs[4] = {u2, um, um, u1}; // v runs downward in the image
        // Nine patches. Empty ones are skipped: at 100 x 20 with radius 10 the middle row has no
        // height, which leaves six.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    polys.AddQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j]);
    } else {
        polys.AddQuad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1);
    }
    ApplyFill(polys, r, fill, fillAmount, fillOrigin, fillClockwise);
    Emit(out, ctx, image, polys);
}

} // namespace Dravik
