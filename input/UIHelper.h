// Small conversions between the pointer and interface layers.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/Canvas.h"

namespace Dravik::Source {

namespace UIHelper {

// The pointer's screen position as a point of `canvasHolder`'s layer, in the layer's
// world coordinates (x, y). For a screen-space overlay that is the pointer in pixels.
Vec2 GetScreenSpaceOverlayMousePosition(Canvas& canvasHolder);

} // namespace UIHelper

} // namespace Dravik::Source
