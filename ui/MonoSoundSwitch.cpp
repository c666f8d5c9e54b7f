/*
 * Mutes or unmutes the whole mixer from one button. Creation loads the stored choice and applies
 * it; each click flips it, applies it and writes it back.
 */
#include "ui/MonoSoundSwitch.h"

#include "platform/audio/AudioMixer.h"
#include "platform/store/PreferencesStore.h"

namespace Dravik::Source {

bool MonoSoundSwitch::StoredSoundOn() { return PreferencesStore::GetInt(SaveKeySoundOn, 1) != 0; }

void MonoSoundSwitch::OnCreate() {
    soundOn_ = StoredSoundOn();
    // Comes before the click subscription, so mixer and icons already agree with soundOn_ when the
    // first click flips it.
    Apply();
    if (button) button->onClick.Subscribe(Delegate::Bind<&MonoSoundSwitch::HandleButtonClick>(this));
}

void MonoSoundSwitch::OnDestroy() {
    if (button) button->onClick.UnsubscribeAll(this);
    // The mixer outlives the game; a game without the switch is heard again.
    AudioMixer::Instance().SetMuted(false);
}

void MonoSoundSwitch::SetSoundOn(bool on) {
    soundOn_ = on;
    Apply();
    PreferencesStore::SetInt(SaveKeySoundOn, on ? 1 : 0);
}

void MonoSoundSwitch::Apply() {
    AudioMixer::Instance().SetMuted(!soundOn_);
    if (iconOn) iconOn->SetActive(soundOn_);
    if (iconOff) iconOff->SetActive(!soundOn_);
}

} // namespace Dravik::Source
