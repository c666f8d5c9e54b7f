// Registers the component types of the field folder with the scene-file loader.
#pragma once

namespace Dravik::Source {
void RegisterFieldComponents();
} // namespace Dravik::Source
