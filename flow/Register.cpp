/*
 * Passes the flow component types to the one shared ComponentRegistry; a new flow type needs its
 * own Register line here.
 */
#include "flow/Register.h"

#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterFlowComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<LayerDefault>();
    registry.Register<MonoUI>();
    registry.Register<EditorHelper>();
}

} // namespace Dravik::Source
