// Registers the audio component types that scene files may name (AudioSource).
#pragma once

namespace Dravik {
void RegisterAudioComponents();
}
