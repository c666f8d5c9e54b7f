/*
 * Passes a component's requests about enabling, routines and resting hooks on to its scene. They
 * need the component to be attached to an object first, except for resting, which can be set
 * earlier.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {


void Component::SetHookResting(Hook hook, bool resting) {
    if (HookResting(hook) == resting) return;
    if (object_) {
        object_->GetScene().SetHookResting(*this, hook, resting);
    } else if (resting) {
        // Without an object there is no scene to tell, so only the bit is kept.
        resting_ |= hook;
    } else {
        resting_ &= static_cast<uint8_t>(~hook);
    }
}

void Component::SetEnabled(bool enabled) { object_->GetScene().SetComponentEnabled(*this, enabled); }

bool Component::IsActiveAndEnabled() const { return !destroyed_ && enabledCalled_; }

RoutineId Component::StartRoutine(Routine routine) { return GetScene().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetScene().StopRoutine(*this, id); }
void Component::StopAllRoutines() { GetScene().StopAllRoutines(*this); }

} // namespace Dravik
