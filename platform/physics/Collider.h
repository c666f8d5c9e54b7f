// Colliders: the shapes of bodies and of the static world. A collider belongs to the
// nearest enabled RigidBody on its object or above it; with none it is static. Sizes
// are in the object's local units and follow its world scale as it was when the
// collider was built (call Refresh after scaling). A trigger collider never pushes:
// it reports OnTriggerEnter / OnTriggerExit instead of contacts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class RigidBody;
namespace physics_detail {
struct WorldImpl;
struct Shell;
}

enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

// What a collider asks the world to build, in world units (scale applied).
struct ColliderShape {
    enum Kind { Box, Sphere, Capsule } kind = Box;
    Vec3 halfExtents;
    float radius = 0;
    float height = 0; // capsule: full length including both caps
    int axis = 1;
};

class Collider : public Component {
public:
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    Vec3 Center() const { return center_; }         // local units
    void SetCenter(Vec3 center);
    // The body this collider moves with, or null when it is static.
    RigidBody* AttachedRigidBody() const;
    // Rebuilds the collider from its fields and its object's current scale.
    void Refresh();

    // The shape with the given world scale applied.
    virtual ColliderShape ShapeFor(Vec3 lossyScale) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend struct physics_detail::WorldImpl;
    template <class T>
    static void DescribeCommon(Fields<T>& f) {
        f.Add("center", static_cast<Vec3 T::*>(&T::center_)).Add("isTrigger", static_cast<bool T::*>(&T::isTrigger_));
    }

    Vec3 center_;
    bool isTrigger_ = false;

private:
    physics_detail::WorldImpl* world_ = nullptr;
    physics_detail::Shell* shell_ = nullptr;
    RigidBody* attached_ = nullptr;
    uint32_t id_ = 0;
    int layer_ = 0;        // the layer it was built with
    uint64_t chain_ = 0;   // the ancestors it was built under (re-parenting shows here)
    bool registered_ = false;
    bool dirty_ = false;
    // The components its contacts may be told to, per contact hook, in delivery order
    // (its object's, then its body's object's): those not yet found to leave the hook
    // alone. Kept per hook for one structure version of the scene (gathered when that
    // hook is first told in it) and one body, as ranges of the world's shared list
    // (which keeps its room, so delivering allocates nothing).
    std::array<uint32_t, 5> listenersFrom_{};
    std::array<uint32_t, 5> listenersCount_{};
    std::array<uint64_t, 5> listenersAt_{~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
    const SceneObject* listenersBody_ = nullptr;
};

class BoxCollider : public Collider {
    DRAVIK_COMPONENT(BoxCollider)
public:
    static void Describe(Fields<BoxCollider>& f);
    Vec3 Size() const { return size_; }
    void SetSize(Vec3 size);
    ColliderShape ShapeFor(Vec3 lossyScale) const override;

private:
    Vec3 size_ = Vec3::One();
};

class SphereCollider : public Collider {
    DRAVIK_COMPONENT(SphereCollider)
public:
    static void Describe(Fields<SphereCollider>& f);
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    ColliderShape ShapeFor(Vec3 lossyScale) const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
    DRAVIK_COMPONENT(CapsuleCollider)
public:
    static void Describe(Fields<CapsuleCollider>& f);
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    float Height() const { return height_; }   // full length including the caps
    void SetHeight(float height);
    CapsuleAxis Direction() const { return direction_; }
    void SetDirection(CapsuleAxis axis);
    ColliderShape ShapeFor(Vec3 lossyScale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleAxis direction_ = CapsuleAxis::Y;
};

} // namespace Dravik

DRAVIK_ENUM(Dravik::CapsuleAxis, {"X", Dravik::CapsuleAxis::X}, {"Y", Dravik::CapsuleAxis::Y}, {"Z", Dravik::CapsuleAxis::Z})
