/*
 * Gives render tests a GL window, on a virtual X server of their own where one can be had. Opening
 * a window first starts the server, or finds it already running in state shared by the whole
 * process, then opens the SDL window and builds the renderer on it. Without a server it falls back
 * to SDL's offscreen driver, unless the caller insists on X. Failures come back as null with a
 * reason in the caller's string.
 */
#include "tests/render/Display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace Dravik::Testing {

namespace {

// The server is not stopped from a destructor: GL and X threads still talk to it while
// the process exits. A small watchdog shell stops it once this process is gone.
struct PrivateX {
    // The watchdog shell's id, not Xvfb's; above zero means the server is up.
    pid_t pid = 0;
    std::string display;
};

PrivateX& Server() {
    static PrivateX server;
    return server;
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

bool StartPrivateX() {
    PrivateX& x = Server();
    if (x.pid > 0) return true;
    if (!Exists("/usr/bin/Xvfb")) return false;
    // A display number from the process id, skipping ones in use.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Stays within 200 to 3199. Process id 1000 tries 1200 first, then 1213.
        int n = 200 + static_cast<int>((getpid() * 7 + attempt * 13) % 3000);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (Exists(lock) || Exists(sock)) continue;
        std::string disp = ":" + std::to_string(n);
        // kill -0 only asks whether a process exists. The loop ends when either side is gone, so
        // the server outlives this process by about 0.3 s.
        std::string script = "Xvfb " + disp + " -screen 0 1280x1024x24 -nolisten tcp -noreset & x=$!; "
                             "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && kill -0 $x 2>/dev/null; "
                             "do sleep 0.3; done; kill $x 2>/dev/null";
        const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, "/bin/sh", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return false;
        // Wait up to 10 s for the socket; give up on this number if the server died.
        for (int i = 0; i < 200; ++i) {
            if (Exists(sock)) {
                x.pid = pid;
                x.display = disp;
                setenv("DISPLAY", disp.c_str(), 1);
                // An earlier fallback in OpenWindow may have left this set to offscreen, which
                // would keep SDL off the new server.
                unsetenv("SDL_VIDEODRIVER");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return true;
            }
            int status = 0;
            // The child is the shell, which ends soon after its server does.
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return false;
}

std::unique_ptr<GlWindow> OpenWindow(int width, int height, std::string& why, bool requireX) {
    if (!StartPrivateX()) {
        if (requireX) {
            why = "no X server could be started (Xvfb missing or failing)";
            return nullptr;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    auto w = std::make_unique<GlWindow>();
    WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.vsync = false;
    desc.resizable = false;
    if (!w->window.Open(desc, why)) return nullptr;
    w->driver = w->window.VideoDriver();
    if (requireX && w->driver != "x11") {
        why = "SDL picked the \"" + w->driver + "\" driver instead of x11";
        return nullptr;
    }
    w->renderer = Renderer::CreateGL(why);
    if (!w->renderer) return nullptr;
    int dw = 0, dh = 0;
    // The viewport is in pixels, which can differ from the window size asked for.
    w->window.DrawableSize(dw, dh);
    w->renderer->SetViewport(dw, dh);
    return w;
}

} // namespace Dravik::Testing
