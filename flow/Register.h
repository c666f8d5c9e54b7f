// Registers the game-flow component types that scene and level files may name.
#pragma once

namespace Dravik::Source {
void RegisterFlowComponents();
} // namespace Dravik::Source
