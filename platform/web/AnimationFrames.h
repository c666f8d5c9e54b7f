// The browser's frame loop. A page cannot loop in main(): it hands the browser one call
// per display frame (requestAnimationFrame) and returns. The call comes at the display's
// rate; what it plays is the caller's business (the app's FramePacer plays whole game
// frames by the clock, as a desktop window does).
#pragma once

#include <functional>

namespace Dravik::Web {

// Calls `frame` once per display frame from now on, until it returns false. Returns at
// once; the page lives on after main() returns. One loop per page.
void RunOnAnimationFrames(std::function<bool()> frame);

} // namespace Dravik::Web
