// Pumps the process mixer by game time from the frame loop when no audio device is
// open, so headless runs hear nothing but sounds still start and end on time. Installed
// once per scene with AudioSystem::Install(scene); runs at the AfterFrame stage.
#pragma once

#include "platform/scene/Scene.h"

namespace Dravik {

class AudioSystem : public SceneSystem, public SceneExtension {
public:
    explicit AudioSystem(Scene& scene);
    static AudioSystem& Install(Scene& scene) { return scene.Extension<AudioSystem>(); }
    void RunStage(SystemStage stage, float dt) override;
};

} // namespace Dravik
