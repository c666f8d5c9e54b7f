#include <gtest/gtest.h>

#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Transforms, WorldPlacementFollowsTheParentChain) {
    Scene scene;
    Transform& parent = scene.CreateObject("parent").GetTransform();
    Transform& child = scene.CreateObject("child", &parent).GetTransform();
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(Quat::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({1, 0, 0});
    ExpectNear(child.Position(), {10, 0, -2});
    ExpectNear(child.LossyScale(), {2, 2, 2});
    ExpectNear(child.Forward(), {1, 0, 0});
    child.SetPosition({0, 0, 0});
    ExpectNear(child.LocalPosition(), {0, 0, -5});
    ExpectNear(parent.InverseTransformPoint(child.Position()), child.LocalPosition());
}

TEST(Transforms, ReparentingKeepsWorldPlacementAndSiblingOrder) {
    Scene scene;
    Transform& a = scene.CreateObject("a").GetTransform();
    Transform& b = scene.CreateObject("b").GetTransform();
    Transform& ball = scene.CreateObject("ball", &a).GetTransform();
    a.SetLocalPosition({0, 0, 5});
    b.SetLocalPosition({3, 0, 0});
    b.SetLocalRotation(Quat::Euler(0, 180, 0));
    ball.SetLocalPosition({0, 1, 0});
    ball.SetParent(&b);
    ExpectNear(ball.Position(), {0, 1, 5});
    EXPECT_EQ(ball.Parent(), &b);
    EXPECT_EQ(a.ChildCount(), 0);
    ball.SetParent(nullptr);
    ExpectNear(ball.Position(), {0, 1, 5});
    EXPECT_EQ(ball.SiblingIndex(), 2); // appended after a and b
    a.SetAsLastSibling();
    EXPECT_EQ(a.SiblingIndex(), 2);
    EXPECT_EQ(scene.RootTransforms().front(), &b);
}

TEST(Transforms, DeactivatingAParentHidesTheSubtreeFromTheHierarchy) {
    Scene scene;
    SceneObject& p = scene.CreateObject("p");
    SceneObject& c = scene.CreateObject("c", &p.GetTransform());
    p.SetActive(false);
    EXPECT_TRUE(c.ActiveSelf());
    EXPECT_FALSE(c.ActiveInHierarchy());
}
