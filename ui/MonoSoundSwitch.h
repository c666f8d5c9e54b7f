// The sound switch: an icon button on the start menu that turns every sound of the game
// on or off at once. The choice is kept in the preferences file and read back at the
// next start; a missing or damaged file means sound on. The button takes its own press:
// it never starts the run.
#pragma once

#include <string>

#include "platform/scene/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace Dravik::Source {

class MonoSoundSwitch : public Component {
    DRAVIK_COMPONENT(MonoSoundSwitch)
public:
    // 1 sound on, 0 sound off; anything else (or nothing) reads as on.
    static inline const std::string SaveKeySoundOn = "SoundOn";

    Ref<Button> button;
    Ref<SceneObject> iconOn;  // shown while sound is on
    Ref<SceneObject> iconOff; // shown while sound is off

    static bool StoredSoundOn();
    bool SoundOn() const { return soundOn_; }
    // Applies the choice to every source, shows its icon and stores it.
    void SetSoundOn(bool on);
    void HandleButtonClick() { SetSoundOn(!soundOn_); }

    void OnCreate() override;
    void OnDestroy() override;
    static void Describe(Fields<MonoSoundSwitch>& f) {
        f.Add("button", &MonoSoundSwitch::button)
            .Add("iconOn", &MonoSoundSwitch::iconOn)
            .Add("iconOff", &MonoSoundSwitch::iconOff);
    }

private:
    void Apply();
    bool soundOn_ = true;
};

} // namespace Dravik::Source
