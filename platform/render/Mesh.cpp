/*
 * Builds the built-in triangle meshes in code. Each Make function fills a Builder, which appends
 * vertices and indices to one MeshData through a few primitives (flat quad, box, lathe, disc), and
 * Done then measures the bounds and hands the data over. Primitives refer to vertices by their
 * absolute index, so several can be combined in one Builder. BuiltinMesh runs Make for all the
 * shapes on its first call and afterwards only looks up the stored results.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>

namespace Dravik {

namespace {

// Collects one mesh. Use it once: Done moves the data out.
struct Builder {
    MeshData d;
    // Returns the new vertex's index for use in Tri. Nothing is merged, so corners with different
    // normals stay separate and edges look sharp.
    uint32_t Vertex(Vec3 p, Vec3 n) {
        d.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
        return static_cast<uint32_t>(d.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { d.indices.insert(d.indices.end(), {a, b, c}); }
    // A flat quad a-b-c-d (in order around its edge).
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 e, Vec3 n) {
        // The corners must form a convex, flat outline, because it is split along the a-c
        // diagonal. All four vertices get the same normal, which gives flat shading.
        uint32_t i0 = Vertex(a, n), i1 = Vertex(b, n), i2 = Vertex(c, n), i3 = Vertex(e, n);
        Tri(i0, i1, i2);
        Tri(i0, i2, i3);
    }
    // An axis-aligned box from min to max.
    void Box(Vec3 lo, Vec3 hi) {
        Vec3 c[8];
        // Bits 0, 1 and 2 of the index choose hi over lo for x, y and z: c[5] is binary 101, so it
        // is (hi.x, lo.y, hi.z). The face lists below rely on this numbering and wind each face so
        // that (b - a) x (c - a) points along its normal.
        for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Quad(c[1], c[3], c[7], c[5], {1, 0, 0});
        Quad(c[0], c[4], c[6], c[2], {-1, 0, 0});
        Quad(c[2], c[6], c[7], c[3], {0, 1, 0});
        Quad(c[0], c[1], c[5], c[4], {0, -1, 0});
        Quad(c[4], c[5], c[7], c[6], {0, 0, 1});
        Quad(c[0], c[2], c[3], c[1], {0, 0, -1});
    }
    // A lathe around y: rings of (radius, y, normal radial part, normal y).
    void Lathe(const std::vector<std::array<float, 4>>& rings, int segments) {
        // Offsets the indices past whatever the builder already holds.
        uint32_t base = static_cast<uint32_t>(d.vertices.size());
        for (auto& r : rings)
            for (int s = 0; s <= segments; ++s) {
                float a = 2 * kPi * s / segments;
                float cx = std::cos(a), sz = std::sin(a);
                Vertex({r[0] * cx, r[1], r[0] * sz}, Vec3{r[2] * cx, r[3], r[2] * sz}.Normalized());
            }
        // Each ring stores segments + 1 vertices: the last repeats the first at a full turn, so
        // the quads below never have to wrap around. MakeSphere(16, 10) gives 11 rings of 17,
        // which is 187 vertices.
        uint32_t row = segments + 1;
        for (uint32_t i = 0; i + 1 < rings.size(); ++i)
            for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
                // a and b are neighbours on one ring, c and e the same two on the next. The
                // triangles face outward only if the rings are listed with y rising. Fewer than
                // two rings give no triangles.
                uint32_t a = base + i * row + s, b = a + 1, c = a + row, e = c + 1;
                Tri(a, c, b);
                Tri(b, c, e);
            }
    }
    // A fan around a centre vertex. The rim has its own vertices even where it meets a lathe,
    // because its normals point along y instead of outward.
    void Disc(float y, float radius, float ny, int segments) {
        uint32_t centre = Vertex({0, y, 0}, {0, ny, 0});
        uint32_t first = static_cast<uint32_t>(d.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * s / segments;
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0});
        }
        for (int s = 0; s < segments; ++s) Tri(centre, first + s, first + s + 1);
    }
    // The box starts from the first vertex, not from a default Bounds, so the origin is not pulled
    // into a mesh that lies away from it. With no vertices the bounds stay default.
    MeshData Done() {
        Bounds b;
        bool first = true;
        for (auto& v : d.vertices) {
            Vec3 p{v.px, v.py, v.pz};
            if (first) b = Bounds(p, {0, 0, 0}), first = false;
            else b.Encapsulate(p);
        }
        d.bounds = b;
        return std::move(d);
    }
};

MeshData MakeSphere(int segments, int rings) {
    Builder b;
    std::vector<std::array<float, 4>> r;
    for (int i = 0; i <= rings; ++i) {
        // Latitude from -90 to +90 degrees, bottom to top as Lathe needs. With 10 rings, i = 5 is
        // the equator: radius 0.5, y = 0, normal straight outward.
        float phi = kPi * i / rings - kPi / 2;
        float c = std::cos(phi), s = std::sin(phi);
        r.push_back({0.5f * c, 0.5f * s, c, s});
    }
    b.Lathe(r, segments);
    return b.Done();
}

MeshData MakeCapsule(int segments, int cap) {
    Builder b;
    std::vector<std::array<float, 4>> r;
    for (int i = 0; i <= cap; ++i) { // lower cap, centre at y = -0.5
        float phi = (kPi / 2) * i / cap - kPi / 2;
        r.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    // The lower cap ends and this one starts with a ring of radius 0.5 and a horizontal normal, at
    // y = -0.5 and +0.5. Lathe joins those two rings, which makes the straight middle part.
    for (int i = 0; i <= cap; ++i) { // upper cap, centre at y = +0.5
        float phi = (kPi / 2) * i / cap;
        r.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    b.Lathe(r, segments);
    return b.Done();
}

MeshData MakeCylinder(int segments) {
    Builder b;
    b.Lathe({{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}}, segments);
    b.Disc(1, 0.5f, 1, segments);
    b.Disc(-1, 0.5f, -1, segments);
    return b.Done();
}

MeshData MakeGoalFrame() {
    Builder b;
    const float t = 0.03f;       // half the post thickness
    const float depth = 0.4f;    // how far the net reaches back at the ground
    b.Box({-0.5f - t, 0, -t}, {-0.5f + t, 1 + t, t});       // left post
    b.Box({0.5f - t, 0, -t}, {0.5f + t, 1 + t, t});         // right post
    b.Box({-0.5f - t, 1 - t, -t}, {0.5f + t, 1 + t, t});    // crossbar
    b.Box({-0.5f - t, 0, depth - t}, {0.5f + t, 2 * t, depth + t}); // ground bar at the back
    // Net: the back slope and the two side triangles, thin and double-sided.
    Vec3 n = Vec3{0, depth, 1}.Normalized();
    b.Quad({-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, depth}, {-0.5f, 0, depth}, n);
    b.Quad({-0.5f, 1, 0}, {-0.5f, 0, depth}, {0.5f, 0, depth}, {0.5f, 1, 0}, -n);
    for (float x : {-0.5f, 0.5f}) {
        Vec3 sn{x > 0 ? 1.0f : -1.0f, 0, 0};
        // One set of three vertices serves both windings, so either side of the net is lit with
        // the outward normal.
        uint32_t a = b.Vertex({x, 1, 0}, sn), c = b.Vertex({x, 0, 0}, sn), e = b.Vertex({x, 0, depth}, sn);
        b.Tri(a, c, e);
        b.Tri(a, e, c);
    }
    return b.Done();
}

MeshData Make(MeshShape shape) {
    Builder b;
    switch (shape) {
    case MeshShape::Box: b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}); return b.Done();
    case MeshShape::Sphere: return MakeSphere(16, 10);
    case MeshShape::Capsule: return MakeCapsule(16, 5);
    case MeshShape::Cylinder: return MakeCylinder(16);
    case MeshShape::Plane: b.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0}); return b.Done();
    case MeshShape::GoalFrame: return MakeGoalFrame();
    case MeshShape::Count: break;
    }
    return b.Done();
}

} // namespace

const MeshData& BuiltinMesh(MeshShape shape) {
    // A static local is initialised once, even with several threads calling. The array is indexed
    // by the enum's value, so a new shape needs a case in Make or its mesh stays empty.
    static const std::array<MeshData, static_cast<size_t>(MeshShape::Count)> meshes = [] {
        std::array<MeshData, static_cast<size_t>(MeshShape::Count)> m;
        for (size_t i = 0; i < m.size(); ++i) m[i] = Make(static_cast<MeshShape>(i));
        return m;
    }();
    size_t i = static_cast<size_t>(shape);
    // A value outside the enum's shapes, Count included, gives the mesh at index 0, the box.
    return meshes[i < meshes.size() ? i : 0];
}

} // namespace Dravik
