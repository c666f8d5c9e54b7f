/*
 * Registration is an explicit call on the shared registry, so a new input component needs its own
 * line in RegisterInputComponents.
 */
#include "input/Register.h"

#include "input/MonoJoystickController.h"
#include "input/MonoCamera.h"
#include "input/MonoInteractable.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterInputComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<MonoJoystickController>();
    registry.Register<MonoCamera>();
    registry.Register<MonoInteractable>();
}

} // namespace Dravik::Source
