// Ragdolls: a capsule body per bone, jointed to the nearest bone above it.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/detail/WorldImpl.h"
#include "platform/scene/Scene.h"

namespace Dravik::physics_detail {

// Builds the parts first, joins them while they still stand in the bones' current pose, then sorts
// and stores them. The world's list owns the state, so the returned pointer holds until
// DestroyRagdoll erases it.
RagdollState* WorldImpl::CreateRagdoll(Ragdoll& owner, const std::vector<RagdollBone>& bones, SceneObject& rig,
                                       Vec3 velocity, float linearDamping, float angularDamping) {
    auto state = std::make_unique<RagdollState>();
    state->owner = &owner;
    for (const RagdollBone& desc : bones) {
        SceneObject* bone = rig.Name() == desc.name ? &rig : rig.FindDescendant(desc.name);
        if (!bone) {
            Log::Warning("ragdoll on \"" + owner.Object().Name() + "\": no bone named \"" + desc.name + "\" under \"" +
                         rig.Name() + "\"");
            // Only this part is dropped: listed bones below the missing one are jointed to the
            // next listed bone further up, or stay unjointed if there is none.
            continue;
        }
        state->parts.push_back(MakeRagdollPart(owner, desc, *bone, velocity, linearDamping, angularDamping));
    }
    JoinRagdollParts(*state, bones);
    // A parent has a smaller depth than its descendants, so it now precedes them whatever order
    // the list had. Joints refer to the Bullet bodies, not to places in this vector, and survive
    // the reordering.
    std::stable_sort(state->parts.begin(), state->parts.end(),
                     [](const RagdollPart& x, const RagdollPart& y) { return x.depth < y.depth; });
    ragdolls.push_back(std::move(state));
    return ragdolls.back().get();
}

RagdollPart WorldImpl::MakeRagdollPart(Ragdoll& owner, const RagdollBone& desc, SceneObject& bone, Vec3 velocity,
                                       float linearDamping, float angularDamping) {
    const Transform& t = bone.GetTransform();
    Vec3 s = t.LossyScale();
    // A capsule has a single radius, so the largest axis scales both sizes: with scale (1, 2, 1),
    // length 0.5 and radius 0.1 become 1.0 and 0.2.
    float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), 1e-4f});
    float radius = std::max(desc.radius * scale, 1e-3f);
    float length = std::max(desc.length * scale, 2 * radius);
    RagdollPart part;
    part.bone = &bone;
    part.boneAlive = bone.Token();
    // Already in world units, so only the bone's rotation is applied to it below; a length of 0.5
    // gives y -0.25.
    part.centerOffset = Vec3(0, (desc.alongPositiveY ? 0.5f : -0.5f) * length, 0);
    for (const Transform* p = t.Parent(); p; p = p->Parent()) ++part.depth;
    // On the heap because the Bullet body keeps the shell's address, which must hold while the
    // part is moved and sorted.
    part.shell = std::make_unique<Shell>();
    Shell& sh = *part.shell;
    sh.kind = ShellKind::RagdollPart;
    sh.pushes = true;
    sh.ragdoll = &owner;
    sh.excludeRoot = &owner.GetTransform();
    sh.layers = 1u << (bone.Layer() & 31);
    sh.collides = CollideMaskOf(sh.layers);
    // Bullet's capsule height leaves out the caps: length 0.5 and radius 0.1 give 0.3 between two
    // caps of 0.1.
    sh.shapes.push_back(std::make_unique<btCapsuleShape>(radius, length - 2 * radius));
    sh.shape = sh.shapes.front().get();
    // Bullet takes a zero mass as a static body.
    float mass = std::max(desc.mass, 1e-3f);
    btVector3 inertia;
    sh.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, sh.shape, inertia);
    info.m_linearDamping = linearDamping;
    info.m_angularDamping = angularDamping;
    info.m_friction = 0.6f;
    sh.object = std::make_unique<btRigidBody>(info);
    auto* rb = static_cast<btRigidBody*>(sh.object.get());
    rb->setUserPointer(&sh);
    Quat q = t.Rotation();
    btTransform pose = ToBt(t.Position() + q * part.centerOffset, q);
    rb->setWorldTransform(pose);
    rb->setInterpolationWorldTransform(pose);
    rb->setLinearVelocity(ToBt(velocity));
    rb->setSleepingThresholds(0.8f, 1.0f);
    rb->setDeactivationTime(0.8f);
    AddToWorld(sh);
    return part;
}

void WorldImpl::JoinRagdollParts(RagdollState& state, const std::vector<RagdollBone>& bones) {
    // Each bone is jointed to the nearest ancestor bone at its own origin.
for (size_t i = 0; i < state.parts.size(); ++i) {
    RagdollPart& child = state.parts[i];
    const RagdollBone* desc = nullptr;
    // Matched by name because missing bones leave fewer parts than descriptions, so indexes need
    // not agree.
    for (const RagdollBone& d : bones)
        if (d.name == child.bone->Name()) { desc = &d; break; }
    RagdollPart* parent = nullptr;
    for (const Transform* p = child.bone->GetTransform().Parent(); p && !parent; p = p->Parent())
        for (RagdollPart& cand : state.parts)
            if (&cand.bone->GetTransform() == p) { parent = &cand; break; }
    if (!parent || !desc) continue;
    const Transform& t = child.bone->GetTransform();
    bool hinge = desc->joint == RagdollJoint::Hinge;
    // Cone-twist twists about the frame's x: turn x onto the limb. Hinges turn about
    // the frame's z: turn z onto the bone's sideways x.
    Quat axis = hinge ? Quat::AngleAxis(90, Vec3::Up())
                      : Quat::AngleAxis(desc->alongPositiveY ? 90.0f : -90.0f, Vec3(0, 0, 1));
    btTransform joint = ToBt(t.Position(), (t.Rotation() * axis).Normalized());
    auto* ra = static_cast<btRigidBody*>(parent->shell->object.get());
    auto* rc = static_cast<btRigidBody*>(child.shell->object.get());
    // The same world frame written in each body's own space, so the pose at creation is the
    // joint's zero and the limits count from there.
    btTransform frameA = ra->getWorldTransform().inverse() * joint;
    btTransform frameB = rc->getWorldTransform().inverse() * joint;
    std::unique_ptr<btTypedConstraint> c;
    if (hinge) {
        auto h = std::make_unique<btHingeConstraint>(*ra, *rc, frameA, frameB);
        h->setLimit(desc->hingeLow * kDeg2Rad, desc->hingeHigh * kDeg2Rad);
        c = std::move(h);
    } else {
        auto cone = std::make_unique<btConeTwistConstraint>(*ra, *rc, frameA, frameB);
        cone->setLimit(desc->swingLimit * kDeg2Rad, desc->swingLimit * kDeg2Rad, desc->twistLimit * kDeg2Rad);
        c = std::move(cone);
    }
    // true turns off collision between the two jointed bodies, whose capsules can overlap at the
    // joint and would push each other apart.
    world->addConstraint(c.get(), true);
    state.joints.push_back(std::move(c));
}
}

// Joints go before the bodies they refer to, and the erase frees the state last. A pointer not in
// the list, null included, is left alone.
void WorldImpl::DestroyRagdoll(RagdollState* state) {
    auto it = std::find_if(ragdolls.begin(), ragdolls.end(), [&](const auto& r) { return r.get() == state; });
    if (it == ragdolls.end()) return;
    for (auto& j : state->joints) world->removeConstraint(j.get());
    state->joints.clear();
    for (auto& p : state->parts) RemoveFromWorld(*p.shell);
    ragdolls.erase(it);
}

} // namespace Dravik::physics_detail
