// Which renderer draws a scene, kept apart from the renderer itself so that the interface
// can ask whether its overlay is drawn without linking the drawing code.
#include "platform/render/Renderer.h"

namespace Dravik {

namespace {
// (Only the address and a flag: touching the renderer itself would link it in.)
struct AttachedRenderer : SceneExtension {
    explicit AttachedRenderer(Scene&) {}
    const void* renderer = nullptr;
    bool isNull = false;
};
} // namespace

const void* Renderer::AttachedTo(const Scene& scene) {
    const auto* link = scene.FindExtension<AttachedRenderer>();
    return link ? link->renderer : nullptr;
}

void Renderer::SetAttached(Scene& scene, const void* renderer, bool isNull) {
    auto& link = scene.Extension<AttachedRenderer>();
    link.renderer = renderer;
    link.isNull = renderer && isNull;
}

bool Renderer::DrawsOverlay(const Scene& scene) {
    const auto* link = scene.FindExtension<AttachedRenderer>();
    return !link || !link->isNull;
}

} // namespace Dravik
