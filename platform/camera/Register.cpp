/*
 * Enters the four camera component types in the process-wide component registry, with one call for
 * each type.
 */
#include "platform/camera/Register.h"

#include "platform/camera/CameraBlender.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik {

void RegisterCameraComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Camera>();
    r.Register<VirtualCamera>();
    r.Register<CameraOffset>();
    r.Register<CameraBlender>();
}

} // namespace Dravik
