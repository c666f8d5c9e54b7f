#include "platform/scene/Component.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {


void Component::SetEnabled(bool enabled) { object_->GetScene().SetComponentEnabled(*this, enabled); }

bool Component::IsActiveAndEnabled() const { return !destroyed_ && enabledCalled_; }

RoutineId Component::StartRoutine(Routine routine) { return GetScene().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetScene().StopRoutine(*this, id); }
void Component::StopAllRoutines() { GetScene().StopAllRoutines(*this); }

} // namespace Dravik
