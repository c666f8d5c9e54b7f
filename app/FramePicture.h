// Writing the frame just drawn to a PNG, for the game's and the editor's windows alike.
#pragma once

#include <string>

#include "platform/render/Renderer.h"

namespace Dravik::App {

// Writes the frame just drawn to `path`; false with the line printed.
bool WritePicture(Renderer& gl, const std::string& path);

} // namespace Dravik::App
