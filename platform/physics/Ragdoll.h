// Ragdolls: a humanoid's bone objects become physics capsules joined by limited joints,
// and the bodies drive the bones until the ragdoll is given back to the animation.
//
// Rig contract: the character object (the one holding the Ragdoll) has a child named
// `rigName` whose descendants are the bone objects. Each bone's local origin is its
// joint; the limb extends along the bone's local -y (or +y where `alongPositiveY`).
// A bone is jointed to the nearest ancestor bone that is also in the list.
// The character is a component implementing RagdollCharacter on the ragdoll's object
// or one of its parents.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

namespace physics_detail {
struct WorldImpl;
struct RagdollState;
}

// What the ragdoll asks of the character it belongs to.
class RagdollCharacter {
public:
    virtual ~RagdollCharacter() = default;
    // The character's velocity, world units / s: the ragdoll bodies start with it.
    virtual Vec3 CharacterVelocity() const = 0;
    // true: the animated body is in charge (at start and when the ragdoll gives it
    // back); false: the ragdoll has taken over.
    virtual void HandleRagdollEnable(bool enable) = 0;
};

enum class RagdollJoint { ConeTwist, Hinge };

struct RagdollBone {
    std::string name;
    float length = 0.5f;        // joint to the far end, caps included, world units
    float radius = 0.1f;
    float mass = 3;             // kilograms
    bool alongPositiveY = false;
    RagdollJoint joint = RagdollJoint::ConeTwist;
    float swingLimit = 45;      // degrees, cone-twist: how far the limb swings off its start
    float twistLimit = 30;      // degrees, cone-twist: twist about the limb
    float hingeLow = -90;       // degrees, hinge about the bone's local x
    float hingeHigh = 0;
    static void Describe(Fields<RagdollBone>& f);
};

class Ragdoll : public Component {
    DRAVIK_COMPONENT(Ragdoll)
public:
    static void Describe(Fields<Ragdoll>& f);
    Ragdoll();
    ~Ragdoll() override;

    // The default humanoid: Torso (hips up), Head, ArmL, ArmR, LegL, LegR.
    static std::vector<RagdollBone> DefaultBones();

    bool IsRagdolled() const { return ragdolled_; }
    // Switches to the ragdoll (true) or back to the animated body (false). There is no
    // blend between the two poses, so `instantly` changes nothing: both switch at once.
    void Enable(bool enable, bool instantly);
    // A velocity change (mass ignored) for every ragdoll body; only while ragdolled.
    void AddExtraMove(Vec3 velocityChange);

    RagdollCharacter* Character() const;
    const std::vector<RagdollBone>& Bones() const { return bones_; }
    std::vector<RagdollBone>& MutableBones() { return bones_; }
    size_t PartCount() const;

    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct physics_detail::WorldImpl;
    void Release();

    std::string rigName_ = "Rig";
    std::vector<RagdollBone> bones_;
    float linearDamping_ = 0.05f;
    float angularDamping_ = 0.85f;
    bool ragdolled_ = false;
    physics_detail::RagdollState* state_ = nullptr; // owned by the world
    physics_detail::WorldImpl* world_ = nullptr;
};

} // namespace Dravik

DRAVIK_ENUM(Dravik::RagdollJoint, {"ConeTwist", Dravik::RagdollJoint::ConeTwist}, {"Hinge", Dravik::RagdollJoint::Hinge})
