#include "flow/LayerDefault.h"

#include "platform/core/Time.h"

namespace Dravik::Source {

float LayerDefault::DeltaTime() { return Time().deltaTime * TimeScale; }
float LayerDefault::DeltaTimeFixed() { return Time().fixedDeltaTime * TimeScale; }

} // namespace Dravik::Source
