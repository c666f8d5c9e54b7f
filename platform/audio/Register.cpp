/*
 * Enters AudioSource, the one type registered here, in the process-wide component registry.
 */
#include "platform/audio/Register.h"

#include "platform/audio/AudioSource.h"
#include "platform/data/ComponentRegistry.h"

namespace Dravik {
void RegisterAudioComponents() { ComponentRegistry::Instance().Register<AudioSource>(); }
} // namespace Dravik
