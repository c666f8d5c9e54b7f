/*
 * Reads the drawn frame's pixels back and hands them to the PNG writer. Only WritePng receives the
 * error string, so a failed read-back gets the fixed message.
 */
#include "app/FramePicture.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/render/Screenshot.h"

namespace Dravik::App {

bool WritePicture(Renderer& gl, const std::string& path) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    std::string error;
    if (!gl.ReadPixels(pixels, w, h) || !WritePng(path, pixels, w, h, error)) {
        std::fprintf(stderr, "dravik: %s\n", error.empty() ? "cannot read the frame back" : error.c_str());
        return false;
    }
    return true;
}

} // namespace Dravik::App
