// Appends textured, coloured convex polygons to the frame's 2D overlay, merging
// neighbours that share an image into one command. Widgets call it while the UiSystem
// builds the overlay; coordinates are screen pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Overlay2D.h"

namespace Dravik {

struct UiVertex {
    Vec2 pos; // the element's own space until transformed, then screen pixels
    Vec2 uv;
};
using UiPolygon = std::vector<UiVertex>;

// Keeps the side of the line where dot(normal, p) + offset >= 0; uv interpolates with it.
UiPolygon ClipPolygon(const UiPolygon& poly, Vec2 normal, float offset);

class OverlayBuilder {
public:
    explicit OverlayBuilder(Overlay2D& out) : out_(out) {}
    // A convex polygon (a fan from its first vertex); null image: plain colour.
    void Polygon(const OverlayImage* image, const UiPolygon& poly, uint32_t rgba);
    Overlay2D& Out() { return out_; }

private:
    Overlay2D& out_;
};

// Ids for the interface's own overlay images (atlases, sprites, textures): unique in the
// process and above 0x10000, clear of ids other owners hand out from 1.
int NewOverlayImageId();

} // namespace Dravik
