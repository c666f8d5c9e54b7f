// The 2D overlay that the interface layer hands to the renderer once per frame: a list
// of textured, coloured triangles in screen pixels (origin bottom-left), grouped into
// commands by texture and clip rectangle, in drawing order. Textures are CPU images
// (RGBA8) that the renderer uploads when their version changes. The interface layer
// builds it; the renderer draws it last, above the 3D scene. A null renderer ignores it.
#pragma once

#include <cstdint>
#include <vector>

namespace Dravik {

struct OverlayVertex {
    float x, y;    // screen pixels, origin bottom-left
    float u, v;    // texture coordinates, (0,0) top-left of the image
    uint32_t rgba; // colour multiplied with the texture, 0xRRGGBBAA
};

struct OverlayImage {
    int id = 0;              // unique per image, assigned by its owner (> 0)
    int width = 0, height = 0;
    uint32_t version = 0;    // bump after changing pixels
    std::vector<uint8_t> pixels; // RGBA8, row 0 at the top
};

struct OverlayCommand {
    const OverlayImage* image = nullptr; // null: a plain white texel
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool clip = false;                   // scissor to the rectangle below
    float clipX = 0, clipY = 0, clipW = 0, clipH = 0; // pixels, origin bottom-left
};

struct Overlay2D {
    std::vector<OverlayVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<OverlayCommand> commands;
    void Clear() { vertices.clear(); indices.clear(); commands.clear(); }
};

// Where the interface layer puts this frame's overlay; the renderer reads it in its draw stage.
Overlay2D& FrameOverlay();

} // namespace Dravik
