/*
 * Turns convex polygons into vertices, indices and draw commands of the overlay, and cuts polygons
 * along a line. Polygon() extends the last command where it can, so draw order stays the order of
 * the calls.
 */
#include "platform/ui/OverlayBuilder.h"

namespace Dravik {

int NewOverlayImageId() {
    static int next = 0x10000;
    return ++next;
}

UiPolygon ClipPolygon(const UiPolygon& poly, Vec2 normal, float offset) {
    UiPolygon out;
    ClipPolygon(poly, normal, offset, out);
    return out;
}

void ClipPolygon(const UiPolygon& poly, Vec2 normal, float offset, UiPolygon& out) {
    out.clear();
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const UiVertex& a = poly[i];
        const UiVertex& b = poly[(i + 1) % n];
        float da = Vec2::Dot(normal, a.pos) + offset, db = Vec2::Dot(normal, b.pos) + offset;
        if (da >= 0) out.push_back(a);
        // The edge crosses the line, so da and db differ and the division is sound: da 3 and db -1
        // give t 0.75, three quarters of the way from a to b.
        if ((da >= 0) != (db >= 0)) {
            float t = da / (da - db);
            out.push_back({a.pos + (b.pos - a.pos) * t, a.uv + (b.uv - a.uv) * t});
        }
    }
}

void OverlayBuilder::Polygon(const OverlayImage* image, const UiPolygon& poly, uint32_t rgba) {
    // The low byte of rgba is alpha; at zero nothing is added.
    if (poly.size() < 3 || (rgba & 0xFF) == 0) return;
    uint32_t base = static_cast<uint32_t>(out_.vertices.size());
    for (const UiVertex& v : poly) out_.vertices.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, rgba});
    if (out_.commands.empty() || out_.commands.back().image != image || out_.commands.back().clip) {
        OverlayCommand cmd;
        cmd.image = image;
        cmd.firstIndex = static_cast<uint32_t>(out_.indices.size());
        out_.commands.push_back(cmd);
    }
    // A quad gives the triangles 0, 1, 2 and 0, 2, 3, offset by base.
    for (uint32_t i = 1; i + 1 < poly.size(); ++i) {
        out_.indices.push_back(base);
        out_.indices.push_back(base + i);
        out_.indices.push_back(base + i + 1);
    }
    out_.commands.back().indexCount = static_cast<uint32_t>(out_.indices.size()) - out_.commands.back().firstIndex;
}

} // namespace Dravik
