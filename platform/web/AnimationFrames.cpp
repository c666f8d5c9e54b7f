#include "platform/web/AnimationFrames.h"

#include <emscripten.h>

#include <utility>

namespace Dravik::Web {

namespace {
std::function<bool()>& Frame() {
    static std::function<bool()> frame;
    return frame;
}

void OnAnimationFrame() {
    if (!Frame()()) {
        emscripten_cancel_main_loop();
        Frame() = nullptr;
    }
}
} // namespace

void RunOnAnimationFrames(std::function<bool()> frame) {
    Frame() = std::move(frame);
    // 0 frames per second: the browser's animation frame. No simulated endless loop:
    // main() returns normally and the runtime stays alive for the calls.
    emscripten_set_main_loop(OnAnimationFrame, 0, 0);
}

} // namespace Dravik::Web
