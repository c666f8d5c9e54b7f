/*
 * Adds each component type of the field folder to the one shared ComponentRegistry; MonoWall.h
 * supplies two of them, the wall and the charge pick-up, so a type sharing a header still has its
 * own line here.
 */
#include "field/Register.h"

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoWall.h"
#include "field/MonoGatesController.h"
#include "field/MonoPathFollower.h"
#include "field/TransformConstraint.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik::Source {

void RegisterFieldComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<MonoBallController>();
    registry.Register<MonoEnemyController>();
    registry.Register<MonoWall>();
    registry.Register<MonoItemBallCharge>();
    registry.Register<MonoGatesController>();
    registry.Register<MonoPathFollower>();
    registry.Register<TransformConstraint>();
}

} // namespace Dravik::Source
