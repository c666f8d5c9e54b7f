/*
 * Hands both animation component classes to the one shared ComponentRegistry, each by its type
 * alone, with no other setup.
 */
#include "platform/anim/Register.h"

#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/StateAnimator.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik {

void RegisterAnimComponents() {
    ComponentRegistry::Instance().Register<AnimationPlayer>();
    ComponentRegistry::Instance().Register<StateAnimator>();
}

} // namespace Dravik
