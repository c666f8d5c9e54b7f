// `dravik --edit N`: the level editor in a window. Opens the window, starts the game in
// edit mode with level N built, and runs editor frames until the window closes; with
// --screenshot FILE and --frames N it writes the editor's picture after N frames and
// exits (how tests look at it). Returns the process's exit code.
#pragma once

#include "app/Options.h"

namespace Dravik::Editor {

int RunEditorWindow(App::Options options);

} // namespace Dravik::Editor
