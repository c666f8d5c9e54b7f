#include "platform/render/Picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/Mesh.h"

namespace Dravik {

Ray ScreenRay(const Camera& camera, Vec2 pixel) {
    // Two points at different depths on the pixel's line of sight give its direction
    // for either projection.
    const Vec3 a = camera.ScreenToWorldPoint({pixel.x, pixel.y, camera.nearClip});
    const Vec3 b = camera.ScreenToWorldPoint({pixel.x, pixel.y, camera.nearClip + 1});
    Vec3 d = (b - a).Normalized();
    if (d.SqrLength() == 0) d = camera.Rotation() * Vec3::Forward();
    return {a, d};
}

bool RayHitsBounds(const Ray& ray, const Bounds& box, float& distance) {
    // Slabs: the ray is inside the box between the largest entry and the smallest exit.
    float enter = 0, leave = std::numeric_limits<float>::max();
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const Vec3 lo = box.Min(), hi = box.Max();
    const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        float t0 = (mn[i] - o[i]) / d[i], t1 = (mx[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    distance = enter;
    return true;
}

bool RayHitsGround(const Ray& ray, float height, Vec3& point) {
    if (std::fabs(ray.direction.y) < 1e-6f) return false;
    const float t = (height - ray.origin.y) / ray.direction.y;
    if (t < 0) return false;
    point = ray.At(t);
    point.y = height;
    return true;
}

Bounds WorldBounds(const MeshRenderer& renderer) {
    return BuiltinMesh(renderer.mesh).bounds.Transformed(renderer.WorldMatrix());
}

std::vector<PickHit> PickRenderers(const Scene& scene, const Ray& ray,
                                   const std::function<bool(const MeshRenderer&)>& accept) {
    std::vector<PickHit> hits;
    for (MeshRenderer* r : scene.FindAll<MeshRenderer>()) {
        if (!r->Enabled() || (accept && !accept(*r))) continue;
        float t = 0;
        if (RayHitsBounds(ray, WorldBounds(*r), t)) hits.push_back({r, t});
    }
    // Equal distances keep creation order, so a pick is the same on every run.
    std::stable_sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    return hits;
}

} // namespace Dravik
