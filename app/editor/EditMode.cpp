#include "app/editor/EditMode.h"

namespace Dravik::EditMode {

// The scene's own edit frame: constraints keep their owners on their targets, path
// followers snap onto their paths and every component makes its designer drawing.
void Tick(Scene& scene) { scene.RunEditFrame(); }

} // namespace Dravik::EditMode
