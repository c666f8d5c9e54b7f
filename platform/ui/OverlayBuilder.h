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
// The same into `out` (cleared first; not `poly` itself).
void ClipPolygon(const UiPolygon& poly, Vec2 normal, float offset, UiPolygon& out);

// Polygons that keep their storage: Clear() forgets them, yet each one's vertex buffer
// stays for the next use, so a list filled alike every frame stops allocating.
class PolygonList {
public:
    void Clear() { count_ = 0; }
    // A new empty polygon at the end (references to earlier ones may move; use indices).
    UiPolygon& Add() {
        if (count_ == polys_.size()) polys_.emplace_back();
        UiPolygon& p = polys_[count_++];
        p.clear();
        return p;
    }
    // A quad x0..x1, y0..y1 with its uv corners (u0, v0 at the top-left of an image).
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        UiPolygon& p = Add();
        p.push_back({{x0, y0}, {u0, v1}});
        p.push_back({{x1, y0}, {u1, v1}});
        p.push_back({{x1, y1}, {u1, v0}});
        p.push_back({{x0, y1}, {u0, v0}});
    }
    void RemoveLast() { --count_; }
    // Keeps only the polygons [first, size()), moved to the front.
    void DropFront(size_t first) {
        for (size_t i = first; i < count_; ++i) polys_[i - first].swap(polys_[i]);
        count_ -= first;
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    UiPolygon& operator[](size_t i) { return polys_[i]; }
    const UiPolygon& operator[](size_t i) const { return polys_[i]; }
    UiPolygon* begin() { return polys_.data(); }
    UiPolygon* end() { return polys_.data() + count_; }
    const UiPolygon* begin() const { return polys_.data(); }
    const UiPolygon* end() const { return polys_.data() + count_; }
    UiPolygon& Scratch() { return scratch_; } // a spare polygon for clipping into

private:
    std::vector<UiPolygon> polys_;
    size_t count_ = 0;
    UiPolygon scratch_;
};

class OverlayBuilder {
public:
    explicit OverlayBuilder(Overlay2D& out) : out_(out), polygons_(own_) {}
    // Widgets build their polygons in `polygons` (kept by the caller across frames).
    OverlayBuilder(Overlay2D& out, PolygonList& polygons) : out_(out), polygons_(polygons) {}
    OverlayBuilder(const OverlayBuilder&) = delete;
    OverlayBuilder& operator=(const OverlayBuilder&) = delete;
    // A convex polygon (a fan from its first vertex); null image: plain colour.
    void Polygon(const OverlayImage* image, const UiPolygon& poly, uint32_t rgba);
    Overlay2D& Out() { return out_; }
    // The list an element builds its polygons in, empty at the start of each use.
    PolygonList& Polygons() {
        polygons_.Clear();
        return polygons_;
    }

private:
    Overlay2D& out_;
    PolygonList own_;
    PolygonList& polygons_;
};

// Ids for the interface's own overlay images (atlases, sprites, textures): unique in the
// process and above 0x10000, clear of ids other owners hand out from 1.
int NewOverlayImageId();

} // namespace Dravik
