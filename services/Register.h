// Registers the service component types that scene and level files may name.
#pragma once

namespace Dravik::Source {
void RegisterServicesComponents();
} // namespace Dravik::Source
