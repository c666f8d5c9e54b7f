// Registers the component types of the input folder with the scene-file loader.
#pragma once

namespace Dravik::Source {
void RegisterInputComponents();
} // namespace Dravik::Source
