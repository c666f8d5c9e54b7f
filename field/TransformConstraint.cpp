/*
 * Carries changes from a target's transform to the owner's, one scalar per constraint. Apply()
 * reads the watched scalar, takes its difference from prevValueFrom and hands the scaled
 * difference to AddLocal(). Read() and AddLocal() share one numbering of nine scalars, so any of
 * them can drive any other.
 */
#include "field/TransformConstraint.h"

namespace Dravik::Source {

namespace {

float& Axis(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Without this check 9 would fall into the default branch and pass for scale x.
bool InTable(TransformConstraint::Constraint::Type type) {
    const int value = static_cast<int>(type);
    return value >= 0 && value <= 8;
}

} // namespace

void TransformConstraint::Constraint::Describe(Fields<Constraint>& f) {
    f.Add("fromTargetValue", &Constraint::fromTargetValue)
        .Add("toOwnerValue", &Constraint::toOwnerValue)
        .Add("multiplier", &Constraint::multiplier)
        .Add("prevValueFrom", &Constraint::prevValueFrom)
        .Add("local", &Constraint::local);
}

float TransformConstraint::Read(const Transform& t, Constraint::Type type, bool local) {
    if (!InTable(type)) return 0;
    const int value = static_cast<int>(type);
    Vec3 v;
    switch (value / 3) {
        case 0: v = local ? t.LocalPosition() : t.Position(); break;
        case 1: v = local ? t.LocalEulerAngles() : t.EulerAngles(); break;
        default: v = local ? t.LocalScale() : t.LossyScale(); break;
    }
    // RotationY is 4: 4 / 3 = 1 chose the angles and 4 % 3 = 1 chooses y.
    return Axis(v, value % 3);
}

void TransformConstraint::AddLocal(Transform& t, Constraint::Type type, float delta) {
    if (!InTable(type)) return;
    const int value = static_cast<int>(type);
    switch (value / 3) {
        case 0: {
            Vec3 p = t.LocalPosition();
            Axis(p, value % 3) += delta;
            t.SetLocalPosition(p);
            break;
        }
        case 1: {
            Vec3 e = t.LocalEulerAngles();
            Axis(e, value % 3) += delta;
            t.SetLocalEulerAngles(e);
            break;
        }
        default: {
            Vec3 s = t.LocalScale();
            Axis(s, value % 3) += delta;
            t.SetLocalScale(s);
            break;
        }
    }
}

void TransformConstraint::Apply() {
    const SceneObject* watched = target.Get();
    // With no target prevValueFrom stays as it was, so a target set later passes on the whole
    // difference at once.
    if (!watched) return;
    for (Constraint& c : constraints) {
        const float v = Read(watched->GetTransform(), c.fromTargetValue, c.local);
        if (v == c.prevValueFrom) continue;
        // A watched value going from 2 to 5 with multiplier 0.5 adds 1.5.
        const float delta = (v - c.prevValueFrom) * c.multiplier;
        c.prevValueFrom = v;
        AddLocal(GetTransform(), c.toOwnerValue, delta);
    }
}

} // namespace Dravik::Source
