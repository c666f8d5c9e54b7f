// The interface components of a scene that the UiSystem walks every frame, kept by the
// components themselves (see ComponentIndex.h). Created by the first one constructed;
// unlike the UiSystem it runs nothing.
#pragma once

#include "platform/scene/ComponentIndex.h"

namespace Dravik {

class RectTransform;
class Canvas;
class RigidBody2D;
class Collider2D;

class UiIndex : public SceneExtension {
public:
    explicit UiIndex(Scene&) {}
    static UiIndex& Of(Scene& scene) { return scene.Extension<UiIndex>(); }

    ComponentIndex<RectTransform> rects;
    ComponentIndex<Canvas> canvases;
    ComponentIndex<RigidBody2D> bodies;
    ComponentIndex<Collider2D> colliders;

    // Non-zero while the UiSystem lays every rectangle out: nothing else runs meanwhile,
    // so a rectangle checked once in a pass holds for the rest of it.
    uint64_t layoutPass = 0;
    uint64_t lastLayoutPass = 0;
};

} // namespace Dravik
