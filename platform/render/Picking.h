// Picking: which drawn thing lies under a screen pixel. A ray from the camera through
// the pixel is tested against the world boxes of the enabled mesh renderers on active
// objects (what the player sees, so invisible helpers are never hit) and against the
// ground plane. Tools such as the level editor call it; it owns nothing.
#pragma once

#include <functional>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace Dravik {

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
    Vec3 At(float distance) const { return origin + direction * distance; }
};

// The ray from `camera` through the pixel (origin bottom-left).
Ray ScreenRay(const Camera& camera, Vec2 pixel);
// Distance along the ray to where it enters the box (0 when it starts inside); false
// when it misses.
bool RayHitsBounds(const Ray& ray, const Bounds& box, float& distance);
// Where the ray meets the horizontal plane at `height`; false when it runs parallel to
// it or the plane lies behind.
bool RayHitsGround(const Ray& ray, float height, Vec3& point);

struct PickHit {
    MeshRenderer* renderer = nullptr;
    float distance = 0; // world units along the ray
};
// The renderers the ray enters, nearest first. `accept` (if given) leaves out the ones
// it refuses, e.g. see-through markers.
std::vector<PickHit> PickRenderers(const Scene& scene, const Ray& ray,
                                   const std::function<bool(const MeshRenderer&)>& accept = {});

// The world box of a renderer as drawn (its mesh's box through its world matrix).
Bounds WorldBounds(const MeshRenderer& renderer);

} // namespace Dravik
