/*
 * Puts ParticleSystem in the shared ComponentRegistry; SceneWriter skips components whose type it
 * cannot find there.
 */
#include "platform/fx/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/fx/ParticleSystem.h"

namespace Dravik {

void RegisterFxComponents() { ComponentRegistry::Instance().Register<ParticleSystem>(); }

} // namespace Dravik
