/*
 * Adds the timer service and the sound pool to the shared component registry, before any file
 * naming them is loaded.
 */
#include "services/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "services/ProcessorDeferredOperation.h"
#include "services/ProcessorSoundPool.h"

namespace Dravik::Source {

void RegisterServicesComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<ProcessorDeferredOperation>();
    registry.Register<ProcessorSoundPool>();
}

} // namespace Dravik::Source
