// Registers the render component types (MeshRenderer) with the component registry.
// Idempotent.
#pragma once

namespace Dravik {
void RegisterRenderComponents();
}
