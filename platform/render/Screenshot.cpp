#include "platform/render/Screenshot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Dravik {

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string& error) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4) {
        error = "screenshot \"" + path + "\": no picture to write";
        return false;
    }
    std::vector<uint8_t> top(rgba.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba.data() + static_cast<size_t>(h - 1 - y) * row, row, top.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < top.size(); i += 4) top[i] = 255; // the window is opaque
    std::string tmp = path + ".tmp";
    if (!stbi_write_png(tmp.c_str(), w, h, 4, top.data(), static_cast<int>(row))) {
        error = "screenshot \"" + path + "\": cannot write the file";
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "screenshot \"" + path + "\": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace Dravik
