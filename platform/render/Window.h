// The game window: an SDL window with an OpenGL ES 3.0 context, portrait by default,
// resizable and high-DPI aware. It turns the primary pointer (the first touch or the
// left mouse button) into one PointerFrame per frame and reports when the player
// closed it. Only the app's window loop and GL tests use it; no SDL type leaks out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/EditorInput.h"
#include "platform/core/Input.h"

namespace Dravik {

struct WindowDesc {
    int width = 540, height = 960; // in screen points; the drawable may hold more pixels
    std::string title = "Dravik";
    bool resizable = true;
    bool vsync = true;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its GL context current; false with one line in `error`.
    bool Open(const WindowDesc& desc, std::string& error);
    void Close();
    bool IsOpen() const;

    // Handles pending events; false once the window has been closed (or quit was asked).
    bool PollEvents();
    // True while the player is away: the window lost the focus, is minimised, or the app
    // went to the background. Going away releases a held finger (the pointer reads as up
    // from the next frame on); the window is back when every one of them has ended.
    bool Away() const;
    // Sleeps until an event arrives or `milliseconds` pass (a held game waits here).
    void WaitForEvents(int milliseconds);
    // The pointer for this frame (call once per frame, after PollEvents).
    PointerFrame TakePointerFrame();
    // The editor's frame instead (call once per frame, after PollEvents, in place of
    // TakePointerFrame): the primary pointer as above, but held only while one finger is
    // down; two fingers pan and pinch.
    EditorInputFrame TakeEditorInputFrame();
    // Drawable size in pixels (differs from the window size on high-DPI screens).
    void DrawableSize(int& width, int& height) const;
    void SwapBuffers();

    // The SDL video driver in use ("x11", "wayland", "offscreen", ...), or "" when closed.
    std::string VideoDriver() const;
    // The X11 window id under X, else 0 (tests drive the window with xdotool).
    uint64_t NativeWindowId() const;
    // Seconds on a monotonic clock.
    static double Seconds();
    // True when some display is reachable: X ($DISPLAY) or Wayland ($WAYLAND_DISPLAY),
    // or an explicit SDL_VIDEODRIVER.
    static bool DisplayAvailable();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Dravik
