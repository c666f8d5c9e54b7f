// A follower object copying the changes of a target's transform, late frame by late frame.
#include <gtest/gtest.h>

#include "field/TransformConstraint.h"
#include "platform/scene/Scene.h"

using namespace Dravik;
using namespace Dravik::Source;
using Type = TransformConstraint::Constraint::Type;

namespace {

// The members are initialised in the order they are declared, so the scene must stay first: the
// three references below it are bound to objects made in it. Each test gets a fresh scene with one
// target and one owner.
struct Constrained : ::testing::Test {
    Scene scene;
    SceneObject& target = scene.CreateObject("Target");
    SceneObject& owner = scene.CreateObject("Owner");
    TransformConstraint& constraint = owner.AddComponent<TransformConstraint>();

    void SetUp() override {
        owner.GetTransform().SetLocalPosition({10, 20, 30});
        constraint.target = &target;
    }
    // Appends one rule to the owner's list. `prev` is the target value taken as already seen, so a
    // rule given the target's present value passes on nothing in its first frame, and one given 0
    // passes on the whole value. The returned reference points into a vector, and a later Add may
    // invalidate it.
    TransformConstraint::Constraint& Add(Type from, Type to, float multiplier, float prev = 0, bool local = false) {
        TransformConstraint::Constraint c;
        c.fromTargetValue = from;
        c.toOwnerValue = to;
        c.multiplier = multiplier;
        c.prevValueFrom = prev;
        c.local = local;
        constraint.constraints.push_back(c);
        return constraint.constraints.back();
    }
    void Frame() { scene.RunFrame(1.0f / 60); }
};

} // namespace

TEST_F(Constrained, PassesOnTheChangeTimesTheMultiplier) {
    target.GetTransform().SetPosition({2, 0, 0});
    Add(Type::PositionX, Type::PositionY, 0.5f, 2);
    Frame();
    EXPECT_EQ(owner.GetTransform().LocalPosition(), Vec3(10, 20, 30)) << "a target that has not moved changes nothing";
    target.GetTransform().SetPosition({5, 0, 0});
    Frame();
    // The target went from 2 to 5, so the owner gains (5 - 2) * 0.5 = 1.5 on top of its own 20.
    // The value 5 is then stored as the start of the next change.
    EXPECT_FLOAT_EQ(owner.GetTransform().LocalPosition().y, 21.5f);
    EXPECT_FLOAT_EQ(owner.GetTransform().LocalPosition().x, 10);
    EXPECT_FLOAT_EQ(constraint.constraints[0].prevValueFrom, 5);
}

TEST_F(Constrained, AFreshConstraintAddsTheWholeValueAndTwoConstraintsAdd) {
    target.GetTransform().SetPosition({3, 4, 0});
    // Both rules write to the same field with a previous value of 0: 3 * 1 and 4 * -2 are added to
    // 30, giving 25.
    Add(Type::PositionX, Type::PositionZ, 1);
    Add(Type::PositionY, Type::PositionZ, -2);
    Frame();
    EXPECT_FLOAT_EQ(owner.GetTransform().LocalPosition().z, 30 + 3 - 8);
}

TEST_F(Constrained, WorldOrLocalValuesOfTheTarget) {
    SceneObject& parent = scene.CreateObject("Parent");
    parent.GetTransform().SetLocalScale({2, 2, 2});
    target.GetTransform().SetParent(&parent.GetTransform(), false);
    target.GetTransform().SetLocalScale({1.5f, 1, 1});
    Add(Type::ScaleX, Type::ScaleX, 1, 0, false);
    Add(Type::ScaleX, Type::ScaleY, 1, 0, true);
    Frame();
    // The parent's 2 times the target's own 1.5 is a world scale of 3, added to the owner's
    // initial scale of 1.
    EXPECT_FLOAT_EQ(owner.GetTransform().LocalScale().x, 1 + 3);   // overall scale
    EXPECT_FLOAT_EQ(owner.GetTransform().LocalScale().y, 1 + 1.5f); // its own
}

// The reported angle jumps from near 360 back to near 0, and the jump is passed on.
TEST_F(Constrained, RotationIsPassedOnInReportedDegreesWithoutUnwrapping) {
    target.GetTransform().SetEulerAngles({0, 350, 0});
    Add(Type::RotationY, Type::PositionX, 0.1f, 350);
    target.GetTransform().SetEulerAngles({0, 10, 0});
    Frame();
    // The reading fell from 350 to 10, so the change is -340 and not +20; times 0.1 it moves the
    // owner by -34.
    EXPECT_NEAR(owner.GetTransform().LocalPosition().x, 10 - 34, 1e-3);
    Add(Type::RotationY, Type::RotationZ, 1, 0);
    Frame();
    EXPECT_NEAR(owner.GetTransform().LocalEulerAngles().z, 10, 1e-3);
}

TEST_F(Constrained, NoTargetOrAnUnknownTypeDoesNothing) {
    // The previous value 7 differs from any reading here, so it shows whether the rule ran at all.
    Add(Type::PositionX, Type::PositionX, 1, 7);
    constraint.target = nullptr;
    target.GetTransform().SetPosition({1, 1, 1});
    Frame();
    EXPECT_FLOAT_EQ(constraint.constraints[0].prevValueFrom, 7);
    EXPECT_EQ(owner.GetTransform().LocalPosition(), Vec3(10, 20, 30));

    constraint.target = &target;
    constraint.constraints[0].toOwnerValue = static_cast<Type>(9);
    Frame();
    EXPECT_FLOAT_EQ(constraint.constraints[0].prevValueFrom, 1) << "the value is still seen";
    EXPECT_EQ(owner.GetTransform().LocalPosition(), Vec3(10, 20, 30));
    EXPECT_FLOAT_EQ(TransformConstraint::Read(target.GetTransform(), static_cast<Type>(-1), false), 0);
}
