// Engine time, written by the frame loop and read by everyone. The engine's own time
// scale is always 1: game slow motion scales its own reads of these deltas.
#pragma once

#include <cstdint>

namespace Dravik {

struct EngineTime {
    float deltaTime = 0;       // seconds of this frame (capped by the frame loop)
    float fixedDeltaTime = 0.02f; // seconds of one physics step
    float realDeltaTime = 0;   // seconds of wall-clock (or fixed headless) time this frame
    double time = 0;           // engine seconds since start, advanced at each frame's start
    double fixedTime = 0;      // engine seconds of the physics steps run so far
    double realTime = 0;       // real seconds since start
    uint64_t frameCount = 0;   // frames begun so far
    uint64_t physicsStepCount = 0;
    bool inPhysicsStep = false; // true while physics-step callbacks run
};

namespace time_detail {
inline EngineTime clock; // one for the program (an inline variable: a plain read, no call)
}

// The one engine clock of the running scene.
inline EngineTime& Time() { return time_detail::clock; }

} // namespace Dravik
