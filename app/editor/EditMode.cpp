#include "app/editor/EditMode.h"

#include "field/MonoPathFollower.h"
#include "field/TransformConstraint.h"

namespace Dravik::EditMode {

void Tick(Scene& scene) {
    for (auto* c : scene.FindAll<Source::TransformConstraint>())
        if (c->Enabled()) c->Apply();
    for (auto* f : scene.FindAll<Source::MonoPathFollower>())
        if (f->Enabled()) f->UpdatePosition(0, false);
}

} // namespace Dravik::EditMode
