/*
 * Joins the scene's AfterFrame stage and passes each frame's dt to the process-wide mixer as
 * seconds to pump.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioMixer.h"

namespace Dravik {

AudioSystem::AudioSystem(Scene& scene) { scene.AddSystem(SystemStage::AfterFrame, this, 100); }

void AudioSystem::RunStage(SystemStage stage, float dt) {
    if (stage == SystemStage::AfterFrame) AudioMixer::Instance().PumpSeconds(dt);
}

} // namespace Dravik
