/*
 * Fetches the shared ComponentRegistry and adds each type by template argument, so a further
 * physics component needs its own line here.
 */
#include "platform/physics/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RigidBody.h"

namespace Dravik {

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<RigidBody>();
    r.Register<BoxCollider>();
    r.Register<SphereCollider>();
    r.Register<CapsuleCollider>();
    r.Register<Ragdoll>();
}

} // namespace Dravik
