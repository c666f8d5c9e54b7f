// Makes one object follow the changes of another: each constraint watches one scalar of
// the target's transform and, whenever it changes, adds the change times a multiplier to
// one scalar of the owner's local transform. Changes are transferred, not values, so the
// owner keeps its own offset and several constraints may add to the same scalar.
// Runs every late frame, in play and while the level is edited. Euler angles are in
// degrees as the transform reports them, in [0, 360): a turn through 360 passes on the
// jump back to 0 as it is.
#pragma once

#include <vector>

#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class TransformConstraint : public Component {
    DRAVIK_COMPONENT(TransformConstraint)
public:
    struct Constraint {
        // Group value / 3 (position, rotation, scale), axis value % 3 (x, y, z).
        enum class Type : int32_t {
            PositionX = 0, PositionY, PositionZ,
            RotationX, RotationY, RotationZ,
            ScaleX, ScaleY, ScaleZ,
        };
        Type fromTargetValue = Type::PositionX;
        Type toOwnerValue = Type::PositionX;
        float multiplier = 0;
        float prevValueFrom = 0;  // the watched scalar as last seen; saved with the scene
        bool local = false;       // read the target's local values instead of world ones
        static void Describe(Fields<Constraint>& f);
    };

    Ref<SceneObject> target;
    std::vector<Constraint> constraints;

    // The watched scalar of `t`; 0 for a type outside the table.
    static float Read(const Transform& t, Constraint::Type type, bool local);
    // Adds `delta` to one scalar of the local transform; nothing for a type outside it.
    static void AddLocal(Transform& t, Constraint::Type type, float delta);
    void Apply();

    void OnLateFrame() override { Apply(); }
    // Also while a level is edited: moving the target moves the owner, and the last-seen
    // values saved with the level are the ones play starts from.
    bool RunsWhileEditing() const override { return true; }
    static void Describe(Fields<TransformConstraint>& f) {
        f.Add("target", &TransformConstraint::target).Add("constraints", &TransformConstraint::constraints);
    }
};

} // namespace Dravik::Source

DRAVIK_ENUM(Dravik::Source::TransformConstraint::Constraint::Type,
            {"PositionX", Dravik::Source::TransformConstraint::Constraint::Type::PositionX},
            {"PositionY", Dravik::Source::TransformConstraint::Constraint::Type::PositionY},
            {"PositionZ", Dravik::Source::TransformConstraint::Constraint::Type::PositionZ},
            {"RotationX", Dravik::Source::TransformConstraint::Constraint::Type::RotationX},
            {"RotationY", Dravik::Source::TransformConstraint::Constraint::Type::RotationY},
            {"RotationZ", Dravik::Source::TransformConstraint::Constraint::Type::RotationZ},
            {"ScaleX", Dravik::Source::TransformConstraint::Constraint::Type::ScaleX},
            {"ScaleY", Dravik::Source::TransformConstraint::Constraint::Type::ScaleY},
            {"ScaleZ", Dravik::Source::TransformConstraint::Constraint::Type::ScaleZ})
