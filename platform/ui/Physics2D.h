// Just enough 2D physics for draggable world elements: a body whose physics move lands
// on the next physics step, and box and circle colliders in the x-y plane that the
// UiSystem picks with the pointer (seen through a camera's screen-to-world function).
#pragma once

#include <optional>

#include "platform/core/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class RigidBody2D : public Component {
    DRAVIK_COMPONENT(RigidBody2D)
public:
    Vec2 Position() const;          // world x, y
    // A physics move: the body arrives at `target` (world x, y) at the next physics step.
    void MovePosition(Vec2 target) { pending_ = target; }
    bool HasPendingMove() const { return pending_.has_value(); }
    void ApplyPendingMove();        // called by the physics step
    void OnConstruct() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::optional<Vec2> pending_;
};

class Collider2D : public Component {
public:
    Vec2 offset; // in the object's own space
    // Whether a world point (x, y) lies inside, in the object's own space.
    virtual bool ContainsLocal(Vec2 local) const = 0;
    bool OverlapPoint(Vec2 world) const;
    void OnConstruct() override;
    void OnEnable() override;
    void OnDestroy() override;
};

class BoxCollider2D : public Collider2D {
    DRAVIK_COMPONENT(BoxCollider2D)
public:
    Vec2 size{1, 1};
    static void Describe(Fields<BoxCollider2D>& f) { f.Add("size", &BoxCollider2D::size).Add<Vec2>("offset", &BoxCollider2D::offset); }
    bool ContainsLocal(Vec2 p) const override {
        return std::fabs(p.x - offset.x) <= size.x / 2 && std::fabs(p.y - offset.y) <= size.y / 2;
    }
};

class CircleCollider2D : public Collider2D {
    DRAVIK_COMPONENT(CircleCollider2D)
public:
    float radius = 0.5f;
    static void Describe(Fields<CircleCollider2D>& f) { f.Add("radius", &CircleCollider2D::radius).Add<Vec2>("offset", &CircleCollider2D::offset); }
    bool ContainsLocal(Vec2 p) const override { return (p - offset).SqrLength() <= radius * radius; }
};

} // namespace Dravik
