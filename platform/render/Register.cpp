/*
 * Makes MeshRenderer known to the component registry, through its single shared instance.
 */
#include "platform/render/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/render/MeshRenderer.h"

namespace Dravik {

void RegisterRenderComponents() { ComponentRegistry::Instance().Register<MeshRenderer>(); }

} // namespace Dravik
