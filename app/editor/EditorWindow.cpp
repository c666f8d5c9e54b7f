#include "app/editor/EditorWindow.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/Game.h"
#include "app/editor/Editor.h"
#include "app/editor/EditorSession.h"
#include "platform/core/Application.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"

namespace Dravik::Editor {

namespace {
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
} // namespace

int RunEditorWindow(App::Options options) {
    const bool picture = !options.screenshot.empty();
    if (!Window::DisplayAvailable()) {
        std::fprintf(stderr, "dravik: --edit needs a display (or SDL_VIDEODRIVER=offscreen with --screenshot FILE)\n");
        return 1;
    }
    Window window;
    WindowDesc desc;
    desc.width = options.windowWidth;
    desc.height = options.windowHeight;
    desc.title = "Dravik editor";
    desc.vsync = !picture;
    std::string error;
    if (!window.Open(desc, error)) {
        std::fprintf(stderr, "dravik: --edit needs a window: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<Renderer> renderer = Renderer::CreateGL(error);
    if (!renderer) {
        std::fprintf(stderr, "dravik: cannot draw: %s\n", error.c_str());
        return 1;
    }
    Renderer* gl = renderer.get();
    auto takeWindowSize = [&] {
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
        gl->SetViewport(w, h);
    };
    takeWindowSize();
    EditorSession session(options);
    session.GetGame().UseRenderer(std::move(renderer));
    if (!session.Open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return session.FailedOnCommandLine() ? 2 : 1;
    }
    Editor& editor = session.GetEditor();
    int frames = 0, pictures = 0;
    while (!picture || frames < std::max(options.frames, 1)) {
        if (!window.PollEvents() || Application::QuitRequested()) break;
        if (!picture && window.Away()) {
            window.WaitForEvents(100);
            continue;
        }
        takeWindowSize();
        const EditorInputFrame input = window.TakeEditorInputFrame();
        editor.Frame(input);
        editor.Draw(*gl);
        ++frames;
        // F12: the picture as it is now, into the folder the editor was started in.
        for (const KeyStroke& k : input.keys)
            if (k.key == Key::F12) {
                char name[48];
                std::snprintf(name, sizeof name, "dravik-editor-%03d.png", ++pictures);
                if (WritePicture(*gl, name)) std::printf("dravik: wrote %s\n", name);
                std::fflush(stdout);
            }
        if (picture && frames >= std::max(options.frames, 1) && !WritePicture(*gl, options.screenshot)) return 1;
        window.SwapBuffers();
    }
    return 0;
}

} // namespace Dravik::Editor
