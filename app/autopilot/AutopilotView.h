// What the autopilot sees of the pitch each frame: the standing opponents with how they
// move, the borders as boxes, the pick-ups still there.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace Dravik::Source {
class MonoEnemyController;
}

namespace Dravik::App::AutopilotView {

struct Box {
    Vec3 min, max;
    bool killOnFly = false; // only a ball in flight loses on it
    bool Contains(Vec3 p, float margin) const {
        return p.x > min.x - margin && p.x < max.x + margin && p.z > min.z - margin && p.z < max.z + margin &&
               p.y < max.y + margin;
    }
};

struct Opponent {
    Vec3 position, velocity;
    float speed = 0; // how fast it is assumed to run at the ball
    const Source::MonoEnemyController* who = nullptr;
    float follow = 0; // a goalkeeper's share of the ball's sideways moves (0: it runs instead)
};

struct View {
    std::vector<Opponent> opponents; // standing ones
    std::vector<Box> boxes;
    std::vector<Vec3> pickups;
};

} // namespace Dravik::App::AutopilotView
