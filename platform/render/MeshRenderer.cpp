/*
 * Lists the component's fields for data files and places its mesh in the world by the object's
 * transform.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/scene/Transform.h"

namespace Dravik {

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Add("mesh", &MeshRenderer::mesh)
        .Add("color", &MeshRenderer::color)
        .Add("lit", &MeshRenderer::lit)
        .Add("emissive", &MeshRenderer::emissive)
        .Add("transparent", &MeshRenderer::transparent)
        .Add("blobShadow", &MeshRenderer::blobShadow)
        .Add("sortingOrder", &MeshRenderer::sortingOrder)
        .Add("showThroughOccluders", &MeshRenderer::showThroughOccluders);
}

// Computed afresh on each call, so it follows the transform. Position, rotation and scale alone
// cannot express shear.
Mat4 MeshRenderer::WorldMatrix() const {
    const Transform& t = GetTransform();
    return Mat4::TRS(t.Position(), t.Rotation(), t.LossyScale());
}

Bounds MeshRenderer::WorldBounds() const { return BuiltinMesh(mesh).bounds.Transformed(WorldMatrix()); }

} // namespace Dravik
