// Registers the component types of the passing folder with the scene-file loader.
#pragma once

namespace Dravik::Source {
void RegisterPassingComponents();
} // namespace Dravik::Source
