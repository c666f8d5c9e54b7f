// What runs of the game while a level is edited, once per editor frame: the parts that
// keep the level true to itself while objects move (a constraint's owner following its
// target, a path follower snapping onto its path) and the designer drawing. Play's
// clock, physics steps and routines stay off.
#pragma once

#include "platform/scene/Scene.h"

namespace Dravik::EditMode {

void Tick(Scene& scene);

} // namespace Dravik::EditMode
