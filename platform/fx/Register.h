// Registers the component types of platform/fx (ParticleSystem) for scene files.
#pragma once

namespace Dravik {
void RegisterFxComponents();
}
