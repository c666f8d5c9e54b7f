#include "platform/render/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_syswm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/render/DebugDraw.h"
#include "platform/render/Pointer.h"

// Mesa, X and SDL keep a few allocations for the life of the process; they are not
// ours. In a sanitizer build the GL driver is also never unloaded, so its leftovers keep
// a library name the suppressions can match instead of an unknown address.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:libgallium\nleak:libLLVM\nleak:libX11\nleak:libxcb\n"
           "leak:libSDL2\nleak:libdbus\nleak:_dri\nleak:libglapi\nleak:libEGL\nleak:libGLESv2\nleak:libfontconfig\n"
           "leak:libdrm\nleak:libexpat\nleak:libwayland\n";
}
extern "C" int dlclose(void*) { return 0; }
#endif

namespace Dravik {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    PointerTracker pointer;
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    bool closed = false;
    bool focusLost = false, minimised = false, background = false;

    bool Away() const { return focusLost || minimised || background; }
    // The player went away: a finger or button held now is let go where it was.
    void GoAway(bool& reason) {
        reason = true;
        fingerDown = false;
        if (pointer.Held()) pointer.Up(pointer.EndFrame().position);
    }
    bool noSurface = false; // a driver that draws nowhere: no swap ever ends a frame
    // What only the editor reads: the panning button, the wheel, the keys, every finger.
    bool panButton = false;
    Vec2 cursor;
    float wheel = 0;
    std::vector<KeyStroke> keys;
    std::map<SDL_FingerID, Vec2> fingers;

    Vec2 FromWindowPoint(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        float sx = ww > 0 ? float(dw) / ww : 1, sy = wh > 0 ? float(dh) / wh : 1;
        return {x * sx, (wh - y) * sy};
    }
    Vec2 FromFinger(float nx, float ny) const {
        int dw = 1, dh = 1;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return {nx * dw, (1.0f - ny) * dh};
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { Close(); }

bool Window::DisplayAvailable() {
#if defined(__EMSCRIPTEN__)
    return true; // a page always has its canvas
#endif
    auto set = [](const char* v) { const char* s = std::getenv(v); return s && *s; };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

bool Window::Open(const WindowDesc& desc, std::string& error) {
    Close();
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit must stop every thread, and the driver's helper threads
    // (rasteriser workers, the shader cache writer) sometimes refuse while they wind
    // down. One thread draws fine at test sizes.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
#endif
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#if defined(__EMSCRIPTEN__)
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas"); // keys typed elsewhere on the page stay there
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
#if defined(__EMSCRIPTEN__)
    // A canvas the browser multisamples itself: the renderer then draws straight into it
    // instead of into its own multisampled buffer copied out twice a frame.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
#endif
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    impl_->window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desc.width,
                                     desc.height, flags);
    if (!impl_->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        error = std::string("cannot make an OpenGL ES 3.0 context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
#if defined(__EMSCRIPTEN__)
    // The browser shows a picture per animation frame; a swap interval would turn SDL's
    // frame loop into timers instead.
    (void)desc.vsync;
#else
    SDL_GL_SetSwapInterval(desc.vsync ? 1 : 0);
#endif
    const char* driver = SDL_GetCurrentVideoDriver();
    impl_->noSurface = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    impl_->closed = false;
    return true;
}

void Window::Close() {
    if (!impl_->window) return;
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    impl_->context = nullptr;
    impl_->window = nullptr;
    // The video system stays up for the rest of the process: shutting it down unloads the
    // GL driver, and the driver's own leftovers would then be reported as ours.
}

bool Window::IsOpen() const { return impl_->window && !impl_->closed; }

bool Window::PollEvents() {
    if (!impl_->window) return false;
    SDL_Event e;
    Impl& w = *impl_;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: w.closed = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: w.closed = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: w.GoAway(w.focusLost); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: w.focusLost = false; break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: w.GoAway(w.minimised); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: w.minimised = false; break;
            default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: w.GoAway(w.background); break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: w.background = false; break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            w.cursor = w.FromWindowPoint(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT && !w.fingerDown) w.pointer.Down(w.cursor);
            if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) w.panButton = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            w.cursor = w.FromWindowPoint(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT && !w.fingerDown) w.pointer.Up(w.cursor);
            if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) w.panButton = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            w.cursor = w.FromWindowPoint(e.motion.x, e.motion.y);
            if (!w.fingerDown) w.pointer.Move(w.cursor);
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID)
                w.wheel += static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        case SDL_FINGERDOWN:
            w.fingers[e.tfinger.fingerId] = w.FromFinger(e.tfinger.x, e.tfinger.y);
            if (!w.fingerDown) {
                w.fingerDown = true;
                w.finger = e.tfinger.fingerId;
                w.pointer.Down(w.FromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (auto f = w.fingers.find(e.tfinger.fingerId); f != w.fingers.end())
                f->second = w.FromFinger(e.tfinger.x, e.tfinger.y);
            if (w.fingerDown && e.tfinger.fingerId == w.finger) w.pointer.Move(w.FromFinger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            w.fingers.erase(e.tfinger.fingerId);
            if (w.fingerDown && e.tfinger.fingerId == w.finger) {
                w.fingerDown = false;
                w.pointer.Up(w.FromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = e.key.keysym.sym;
            KeyStroke press;
            if (k == SDLK_F1) press.key = Key::F1;
            else if (k == SDLK_F12) press.key = Key::F12;
            else if (k < 128) press.key = static_cast<Key>(k); // SDL types ASCII keys as their character
            press.ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            press.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (press.key != Key::Unknown && w.keys.size() < 64) w.keys.push_back(press);
        }
#if defined(DRAVIK_DEBUG_BUILD)
            if (e.key.keysym.sym == SDLK_F1 && !e.key.repeat) DebugDraw::SetEnabled(!DebugDraw::Enabled());
#endif
            break;
        default: break;
        }
    }
    return !w.closed;
}

PointerFrame Window::TakePointerFrame() {
    impl_->keys.clear();
    impl_->wheel = 0;
    return impl_->pointer.EndFrame();
}

EditorInputFrame Window::TakeEditorInputFrame() {
    Impl& w = *impl_;
    EditorInputFrame f;
    f.pointer = w.pointer.EndFrame();
    f.hover = w.cursor;
    f.wheel = w.wheel;
    f.keys.swap(w.keys);
    w.wheel = 0;
    if (w.fingers.size() >= 2) {
        // Two fingers pan by their midpoint and zoom by their spread; the first finger's
        // press is no longer a click or a drag.
        auto a = w.fingers.begin(), b = std::next(a);
        f.pointer.held = false;
        f.panHeld = true;
        f.panPosition = (a->second + b->second) * 0.5f;
        f.pinchSpread = Vec2::Distance(a->second, b->second);
    } else if (w.panButton) {
        f.panHeld = true;
        f.panPosition = w.cursor;
    }
    if (!w.fingers.empty() && w.fingers.size() < 2) f.hover = w.fingers.begin()->second;
    return f;
}

bool Window::Away() const { return impl_->window && impl_->Away(); }

void Window::WaitForEvents(int milliseconds) {
    if (impl_->window) SDL_WaitEventTimeout(nullptr, milliseconds);
}

void Window::DrawableSize(int& width, int& height) const {
    width = height = 1;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &width, &height);
}

void Window::SwapBuffers() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
    // Without a window surface (the offscreen driver draws into a buffer of its own) the
    // swap does nothing, and the software rasteriser queued every frame's drawing, with
    // the buffers it uploads, without end: 2 GB within seconds. Waiting for the frame here
    // keeps it to one frame's memory, as a window's swap does.
    if (impl_->window && impl_->noSurface) glFinish();
}

std::string Window::VideoDriver() const {
    const char* d = impl_->window ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

uint64_t Window::NativeWindowId() const {
    if (!impl_->window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(impl_->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
    return 0;
}

double Window::Seconds() {
    static const Uint64 freq = SDL_GetPerformanceFrequency();
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(freq);
}

} // namespace Dravik
