// Registers the physics component types (RigidBody, colliders, Ragdoll) so scene and
// level files can name them. Called once at start by the application and the tests.
#pragma once

namespace Dravik {
void RegisterPhysicsComponents();
}
