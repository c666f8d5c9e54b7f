/*
 * Adds the save service and two localization components to the same registry that
 * RegisterServicesComponents fills; neither function covers the other's types, so both are needed.
 */
#include "services/RegisterStoreAndText.h"

#include "platform/data/ComponentRegistry.h"
#include "services/LocalizationSync.h"
#include "services/LocalizedText.h"
#include "services/ProcessorSaveLoad.h"

namespace Dravik::Source {

void RegisterSaveAndLocalizationComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<ProcessorSaveLoad>();
    registry.Register<Localization::LocalizationSync>();
    registry.Register<Localization::LocalizedText>();
}

} // namespace Dravik::Source
