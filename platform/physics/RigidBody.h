// A rigid body: makes its scene object (and the colliders on it and below it, down to
// the next body) move under physics. Dynamic bodies write their world pose to their
// transform after each step; kinematic bodies follow their transform or their physics
// moves. Velocities are in world units per second, angular velocities in radians per
// second about world axes.
#pragma once

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

namespace physics_detail {
struct WorldImpl;
struct Shell;
}

class RigidBody : public Component {
    DRAVIK_COMPONENT(RigidBody)
public:
    static void Describe(Fields<RigidBody>& f);

    float Mass() const { return mass_; }           // kilograms; dynamic bodies only
    void SetMass(float mass);
    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    float Drag() const { return drag_; }           // 1/s: each step v /= 1 + drag * step
    void SetDrag(float drag);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);

    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;                  // radians / s
    void SetAngularVelocity(Vec3 velocity);
    // An instantaneous change of velocity; the mass is ignored.
    void AddVelocityChange(Vec3 change);

    // Physics moves: the body arrives at this world pose within the current step
    // (a kinematic body sweeps there and pushes what it meets; a dynamic one is placed).
    void MovePosition(Vec3 worldPosition);
    void MoveRotation(Quat worldRotation);
    // Drops the moves asked for the coming step, for a body that is being placed anew:
    // otherwise the move still wins over a transform written after it.
    void CancelMoves() { hasMovePosition_ = hasMoveRotation_ = false; }

    // World pose of the body (its transform's).
    Vec3 Position() const;
    Quat Rotation() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct physics_detail::WorldImpl;

    // What each physics step reads of every body (the world's pose sync), together:
    // a body nobody moved costs this line and its transform.
    bool isKinematic_ = false;
    bool hasMovePosition_ = false;
    bool hasMoveRotation_ = false;
    bool writeBack_ = false; // a kinematic body moved this step writes its pose back
    Vec3 lastPosition_;  // the transform's world pose when physics last read or wrote it
    Quat lastRotation_;
    Vec3 movePosition_;
    Quat moveRotation_;

    float mass_ = 1;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotationX_ = false;
    bool freezeRotationY_ = false;
    bool freezeRotationZ_ = false;

    // Kept here while the body is not in the world yet.
    Vec3 velocity_;
    Vec3 angularVelocity_;

    physics_detail::WorldImpl* world_ = nullptr;
    physics_detail::Shell* shell_ = nullptr;
    uint32_t id_ = 0;
    bool registered_ = false;
    bool dirty_ = false;      // in the world's list of bodies to build again
    uint32_t attachedColliders_ = 0; // colliders whose attached_ is this body
};

} // namespace Dravik
