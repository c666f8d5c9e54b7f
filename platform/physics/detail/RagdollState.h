// Private to platform/physics (the game never sees Bullet): a ragdoll as the world
// keeps it, its parts owning their shells and its joints.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/detail/Shell.h"

namespace Dravik {
class SceneObject;
}

namespace Dravik::physics_detail {

struct RagdollPart {
    std::unique_ptr<Shell> shell;
    SceneObject* bone = nullptr;
    std::weak_ptr<char> boneAlive;
    Vec3 centerOffset;   // body center in the bone's frame
    int depth = 0;
    PlacementWatch watch; // the bone as the part last wrote it
    btTransform written;  // the part's pose it wrote then
    bool hasWritten = false;
};

struct RagdollState {
    Ragdoll* owner = nullptr;
    std::vector<RagdollPart> parts;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
};

} // namespace Dravik::physics_detail
