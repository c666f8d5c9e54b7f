#include "services/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

void RegisterServicesComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<ProcessorDeferredOperation>();
}

} // namespace Dravik::Source
