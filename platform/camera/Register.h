// Registers the camera component types (Camera, VirtualCamera, CameraOffset,
// CameraBlender) with the component registry. Idempotent.
#pragma once

namespace Dravik {
void RegisterCameraComponents();
}
