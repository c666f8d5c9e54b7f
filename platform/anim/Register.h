// Registers the component types of platform/anim (AnimationPlayer, StateAnimator) so
// scene and template files can name them. Called once by main() and by tests.
#pragma once

namespace Dravik {
void RegisterAnimComponents();
}
