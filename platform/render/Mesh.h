// The procedural meshes every renderer draws: unit shapes built once on the CPU (the
// renderer uploads them; bounds and triangle counts work without a GPU).
// Unit sizes, all centred on the object's origin unless noted:
//   Box 1x1x1; Sphere diameter 1; Capsule and Cylinder height 2, radius 0.5, along y;
//   Plane 1x1 on XZ facing +y; GoalFrame: a gate 1 wide and 1 high standing on y = 0,
//   opening toward -z: two posts (0.06 thick) at x = +-0.5, a crossbar at y = 1, and a
//   net at the back from the crossbar down to the ground 0.4 behind (z = +0.4), with
//   side nets. Scale the object to size a real goal (e.g. 7 x 2.4 x 2.4).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/camera/Geometry.h"
#include "platform/data/Reflect.h"

namespace Dravik {

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, GoalFrame, Count };

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // triangles
    Bounds bounds;                 // local
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// The shared unit mesh of a shape (built on first use, kept for the program's life).
const MeshData& BuiltinMesh(MeshShape shape);

} // namespace Dravik

DRAVIK_ENUM(Dravik::MeshShape, {"Box", Dravik::MeshShape::Box}, {"Sphere", Dravik::MeshShape::Sphere},
            {"Capsule", Dravik::MeshShape::Capsule}, {"Cylinder", Dravik::MeshShape::Cylinder},
            {"Plane", Dravik::MeshShape::Plane}, {"GoalFrame", Dravik::MeshShape::GoalFrame})
