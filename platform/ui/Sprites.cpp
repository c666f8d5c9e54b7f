/*
 * Rasterises white discs and rings on first request and keeps them in one shared cache, and
 * decodes PNG files into textures that their callers own. Circle and Ring both go through Make,
 * which returns a reference into that cache, so a sprite reference holds only until ClearCache or
 * a Trim that empties it.
 */
#include "platform/ui/Sprites.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/data/Resources.h"
#include "platform/ui/OverlayBuilder.h"

namespace Dravik {

namespace {
constexpr int kMaxImageSide = 4096; // 64 MB decoded

// A map's entries stay in place as others are added, so references handed out earlier survive new
// sizes.
std::map<std::pair<int, int>, OverlayImage>& Cache() {
    static std::map<std::pair<int, int>, OverlayImage> cache;
    return cache;
}

// thickness <= 0: a full disc.
const OverlayImage& Make(int radius, int thickness) {
    radius = std::clamp(radius, 1, 1024);
    // A ring with no hole left shares the disc's entry: Ring(5, 9) becomes key (5, 0), the same as
    // Circle(5).
    if (thickness >= radius) thickness = 0;
    auto key = std::make_pair(radius, thickness);
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    OverlayImage img;
    img.id = NewOverlayImageId();
    img.width = img.height = 2 * radius + 2;
    img.version = 1;
    img.pixels.assign(static_cast<size_t>(img.width * img.height) * 4, 255);
    float c = radius + 1.0f;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            // Alpha falls from 1 to 0 across one pixel centred on the edge: with radius 5, a pixel
            // centre at distance 4.53 gets 0.97, stored as 248.
            float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (thickness > 0) cover *= std::clamp(d - (radius - thickness) + 0.5f, 0.0f, 1.0f);
            img.pixels[static_cast<size_t>(y * img.width + x) * 4 + 3] = static_cast<uint8_t>(std::lround(cover * 255));
        }
    return cache.emplace(key, std::move(img)).first->second;
}
} // namespace

const OverlayImage& Sprites::Circle(int radius) { return Make(radius, 0); }
// Make takes 0 as a full disc, so a ring is held to at least one pixel.
const OverlayImage& Sprites::Ring(int radius, int thickness) { return Make(radius, std::max(1, thickness)); }
void Sprites::ClearCache() { Cache().clear(); }
// Between frames only: the overlay being drawn points at these images.
void Sprites::Trim() {
    if (Cache().size() > 96) Cache().clear(); // animated sizes must not grow it without end
}

std::shared_ptr<Texture> Texture::LoadAsset(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    std::filesystem::path fileRead;
    if (!Resources::ReadBytes(path, ".png", ResourceLimits::kImage, bytes, error, &fileRead)) {
        error = "texture: " + error;
        return nullptr;
    }
    const std::filesystem::path* file = &fileRead;
    // The decoded size is asked first: a small file may claim a huge image.
    int claimedW = 0, claimedH = 0, claimedN = 0;
    // If the header cannot be read the test is simply false, and the full decode below reports the
    // reason.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &claimedW, &claimedH, &claimedN) &&
        (claimedW > kMaxImageSide || claimedH > kMaxImageSide)) {
        error = file->string() + ": image of " + std::to_string(claimedW) + "x" + std::to_string(claimedH) +
                " pixels; expected at most " + std::to_string(kMaxImageSide) + " on a side";
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds, which the copy of w * h * 4 bytes relies
    // on.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!pixels) {
        error = file->string() + ": not a readable PNG image (" + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    tex->image.id = NewOverlayImageId();
    tex->image.width = w;
    tex->image.height = h;
    tex->image.version = 1;
    tex->image.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return tex;
}

} // namespace Dravik
