#include "flow/Register.h"

#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterFlowComponents() {
    // The level manager, the UI state controller and the settings asset register here
    // as they land.
}

} // namespace Dravik::Source
