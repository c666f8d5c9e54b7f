// A renderer component: draws one procedural mesh (Mesh.h) with a simple material on
// its object. Scene and level files configure it by the fields below; the renderer
// finds every enabled one on an active object each frame.
#pragma once

#include "platform/camera/Geometry.h"
#include "platform/data/Reflect.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace Dravik {

class MeshRenderer : public Component {
    DRAVIK_COMPONENT(MeshRenderer)
public:
    MeshShape mesh = MeshShape::Box;
    Color color = Color::White();
    bool lit = true;          // false: flat colour, no light
    float emissive = 0;       // 0..1: how much of the colour shines regardless of light
    bool transparent = false; // blended with alpha, drawn after opaque things, back to front
    bool blobShadow = false;  // a soft round shadow on the ground under it
    int sortingOrder = 0;     // lower draws first (matters for transparent ones)
    // Where something opaque stands in front of it, its hidden part shows through as a
    // flat see-through silhouette of its colour (a small object that must stay readable).
    bool showThroughOccluders = false;

    static void Describe(Fields<MeshRenderer>& f);

    // The world box around the mesh as placed by its object's transform.
    Bounds WorldBounds() const;
    Mat4 WorldMatrix() const;
};

} // namespace Dravik
