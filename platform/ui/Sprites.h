// Images the interface draws with: procedural sprites (a circle, a ring) rasterised once
// per pixel radius with antialiased edges and cached, and PNG textures loaded by resource
// path (stb_image). Rounded rectangles are drawn as nine slices of a cached circle.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Overlay2D.h"

namespace Dravik {

namespace Sprites {
// A white disc of `radius` pixels with a one-pixel clear border (2 * radius + 2 wide).
const OverlayImage& Circle(int radius);
// A white ring: outer radius `radius`, `thickness` pixels wide, same layout as Circle.
const OverlayImage& Ring(int radius, int thickness);
void ClearCache();
// Drops the cache when it has grown large; called before the overlay is built.
void Trim();
} // namespace Sprites

class Texture {
public:
    // Asset loader: "Sprites/logo" or "Sprites/logo.png" under the data folder.
    static std::shared_ptr<Texture> LoadAsset(const std::string& path, std::string& error);
    OverlayImage image;
};

} // namespace Dravik
