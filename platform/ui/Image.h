// A coloured image on an interface element: a plain rectangle, a rounded rectangle
// (cornerRadius in canvas units), a circle or a ring (ringThickness in canvas units)
// stretched over the rectangle, or a PNG texture by resource path. A fill amount shows a
// part of it: horizontal (from the left, or the right with fillOrigin 1), vertical (from
// the bottom, or the top with fillOrigin 1) or radial (from twelve o'clock, clockwise
// unless fillClockwise is false).
#pragma once

#include "platform/data/Reflect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprites.h"

namespace Dravik {

enum class ImageShape { Plain, RoundedRect, Circle, Ring };
enum class ImageFill { None, Horizontal, Vertical, Radial };

class Image : public Graphic {
    DRAVIK_COMPONENT(Image)
public:
    ImageShape shape = ImageShape::Plain;
    float cornerRadius = 0;
    float ringThickness = 8;
    Asset<Texture> texture; // drawn instead of the shape when set
    ImageFill fill = ImageFill::None;
    float fillAmount = 1;   // 0..1
    int fillOrigin = 0;
    bool fillClockwise = true;

    static void Describe(Fields<Image>& f);

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float v) { fillAmount = Clamp01(v); }

    void Populate(OverlayBuilder& out, const GraphicContext& ctx) override;

    // The polygons (own space, with uv) that a fill keeps of `polys`, in place.
    static void ApplyFill(PolygonList& polys, const Dravik::Rect& r, ImageFill fill, float amount, int origin,
                          bool clockwise);
    // The same on a copy (tests).
    static std::vector<UiPolygon> ApplyFill(std::vector<UiPolygon> polys, const Dravik::Rect& r, ImageFill fill,
                                            float amount, int origin, bool clockwise);
};

} // namespace Dravik
DRAVIK_ENUM(Dravik::ImageShape, {"Plain", Dravik::ImageShape::Plain}, {"RoundedRect", Dravik::ImageShape::RoundedRect},
            {"Circle", Dravik::ImageShape::Circle}, {"Ring", Dravik::ImageShape::Ring})
DRAVIK_ENUM(Dravik::ImageFill, {"None", Dravik::ImageFill::None}, {"Horizontal", Dravik::ImageFill::Horizontal},
            {"Vertical", Dravik::ImageFill::Vertical}, {"Radial", Dravik::ImageFill::Radial})
