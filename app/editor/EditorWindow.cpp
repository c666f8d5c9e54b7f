#include "app/editor/EditorWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/FramePacer.h"
#include "app/FramePicture.h"
#include "app/Game.h"
#include "app/editor/Editor.h"
#include "app/editor/EditorSession.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Application.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace Dravik::Editor {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

bool Pressed(const EditorInputFrame& input, Key key) {
    for (const KeyStroke& k : input.keys)
        if (k.key == key) return true;
    return false;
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
    // Every game of the session (editing, playing) draws through a renderer of its own.
    std::string glError;
    auto makeRenderer = [&glError]() { return Renderer::CreateGL(glError); };
    auto takeWindowSize = [&](Renderer& gl) {
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
        gl.SetViewport(w, h);
    };
    {
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
    }
    EditorSession session(options, makeRenderer);
    // A window plays and checks in a dravik of its own: the edit and its undo stay.
    session.RunInOwnProcesses(!picture);
    if (!session.Open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return session.FailedOnCommandLine() ? 2 : 1;
    }
    if (session.GetGame().GetRenderer().IsNull()) {
        std::fprintf(stderr, "dravik: cannot draw: %s\n", glError.c_str());
        return 1;
    }
    bool audio = false;
    int frames = 0, pictures = 0;
    App::FramePacer pacer;
    double last = Window::Seconds();
    while (!picture || frames < std::max(options.frames, 1)) {
        // Editing waits for the next event (or a 60th of a second) instead of spinning.
        if (!picture && !session.Playing()) window.WaitForEvents(16);
        if (!window.PollEvents() || Application::QuitRequested()) break;
        if (!picture && window.Away()) {
            window.WaitForEvents(100);
            continue;
        }
        Renderer& gl = session.GetGame().GetRenderer();
        takeWindowSize(gl);
        EditorInputFrame input;
        if (session.Playing()) {
            // Whole frames of 1/60 s by the clock, as the game's own window plays them;
            // until one is due the input waits in the window.
            int due = 1;
            if (!picture) {
                const double now = Window::Seconds();
                pacer.Elapse(now - last);
                last = now;
                due = 0;
                while (due < 6 && pacer.Take(kFrame)) ++due;
                if (due == 0) {
                    window.WaitForEvents(std::max(1, static_cast<int>(pacer.Until(kFrame) * 1000)));
                    continue;
                }
            }
            input = window.TakeEditorInputFrame();
            // Escape leaves play; the level comes back as it was before.
            if (Pressed(input, Key::Escape)) {
                if (!session.EndPlay(error)) break;
                continue;
            }
            for (int k = 0; k < due; ++k) {
                gl.SetDrawing(k == due - 1);
                session.PlayFrame(kFrame, input.pointer);
            }
            gl.SetDrawing(true);
        } else {
            input = window.TakeEditorInputFrame();
            session.Frame(input);
            if (session.Broken()) break;
            if (session.Playing()) {
                last = Window::Seconds();
                pacer.Reset();
                if (!audio && !picture) {
                    std::string audioError;
                    audio = AudioMixer::Instance().OpenDevice(audioError);
                }
                continue;
            }
            session.GetEditor().Draw(session.GetGame().GetRenderer());
        }
        ++frames;
        Renderer& drawn = session.GetGame().GetRenderer();
        if (picture && frames >= std::max(options.frames, 1) && !App::WritePicture(drawn, options.screenshot)) return 1;
        // F12: the picture as it is now, into the folder the editor was started in.
        if (Pressed(input, Key::F12)) {
            char name[48];
            std::snprintf(name, sizeof name, "dravik-editor-%03d.png", ++pictures);
            if (App::WritePicture(drawn, name)) std::printf("dravik: wrote %s\n", name);
            std::fflush(stdout);
        }
        window.SwapBuffers();
    }
    if (session.Broken()) {
        std::fprintf(stderr, "%s\n", session.BrokenError().c_str());
        return 1;
    }
    return 0;
}

} // namespace Dravik::Editor
