// The level manager. For now only the game clock: game motion reads these deltas, the
// engine's frame and physics-step deltas times TimeScale (slow motion while aiming).
// The engine's own time scale is never changed.
#pragma once

#include "platform/scene/Component.h"

namespace Dravik::Source {

class LayerDefault : public Dravik::Component {
    DRAVIK_COMPONENT(LayerDefault)
public:
    static inline float TimeScale = 1;
    // Seconds of game time in this frame.
    static float DeltaTime();
    // Seconds of game time in one physics step.
    static float DeltaTimeFixed();
};

} // namespace Dravik::Source
