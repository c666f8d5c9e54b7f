/*
 * Hands the player controller, the trajectory marker and the two ball followers to the one shared
 * ComponentRegistry, each registered under its own type.
 */
#include "passing/Register.h"

#include "passing/MonoPlayerController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterPassingComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<MonoPlayerController>();
    registry.Register<MonoTrajectoryMarker>();
    registry.Register<MonoBallTracker>();
    registry.Register<MonoAttachToBall>();
}

} // namespace Dravik::Source
