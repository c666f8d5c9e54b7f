// Registers the component types of the ui folder with the scene-file loader.
#pragma once

namespace Dravik::Source {
void RegisterUiComponents();
} // namespace Dravik::Source
