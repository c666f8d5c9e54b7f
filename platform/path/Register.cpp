/*
 * Puts BezierPath into the one shared ComponentRegistry when its function is called.
 */
#include "platform/path/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/path/BezierPath.h"

namespace Dravik {

void RegisterPathComponents() { ComponentRegistry::Instance().Register<BezierPath>(); }

} // namespace Dravik
