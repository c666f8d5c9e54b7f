// A display for the GL tests: starts a private Xvfb on a free display number (and stops
// it at exit), or falls back to SDL's offscreen driver when Xvfb is missing. Tests open
// the game window through OpenWindow and skip, saying why, when no GL context exists.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace Dravik::Testing {

// True when an X server of our own is running and DISPLAY points at it.
bool StartPrivateX();

struct GlWindow {
    Window window;
    std::unique_ptr<Renderer> renderer;
    std::string driver;
};

// Opens a WxH window with a GL renderer; null with `why` filled when it cannot.
std::unique_ptr<GlWindow> OpenWindow(int width, int height, std::string& why, bool requireX = false);

} // namespace Dravik::Testing
