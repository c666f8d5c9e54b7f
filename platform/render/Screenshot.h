// Writes a frame to a PNG: RGBA8 pixels with rows bottom-up, as the renderer reads
// them. The file is written under a temporary name and renamed, so a failed write
// never leaves half a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Dravik {

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgbaBottomUp, int width, int height, std::string& error);

} // namespace Dravik
