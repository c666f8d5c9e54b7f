// Registers the component types of platform/path (BezierPath) for scene files.
#pragma once

namespace Dravik {
void RegisterPathComponents();
}
