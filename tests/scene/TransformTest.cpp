#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/scene/Scene.h"
#include "tests/harness/ExpectNear.h"

using namespace Dravik;
using Testing::ExpectNear;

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

namespace {
// The world placement walked up from the local values, with nothing kept.
struct Fresh {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
Fresh Walk(const Transform& t) {
    if (!t.Parent()) return {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
    Fresh up = Walk(*t.Parent());
    return {up.position + up.rotation * Vec3::Scale(up.scale, t.LocalPosition()), up.rotation * t.LocalRotation(),
            Vec3::Scale(up.scale, t.LocalScale())};
}
void ExpectSameBits(const Transform& t, const char* after) {
    Fresh f = Walk(t);
    Vec3 p = t.Position();
    Quat q = t.Rotation();
    Vec3 s = t.LossyScale();
    EXPECT_TRUE(p.x == f.position.x && p.y == f.position.y && p.z == f.position.z) << after;
    EXPECT_TRUE(q.x == f.rotation.x && q.y == f.rotation.y && q.z == f.rotation.z && q.w == f.rotation.w) << after;
    EXPECT_TRUE(s.x == f.scale.x && s.y == f.scale.y && s.z == f.scale.z) << after;
}
} // namespace

// The kept world placement of a grandchild, read before each change, must match a
// fresh walk after it, whichever transform above it changed and however.
TEST(Transforms, KeptWorldPlacementFollowsEveryChangeAbove) {
    Scene scene;
    Transform& top = scene.CreateObject("top").GetTransform();
    Transform& mid = scene.CreateObject("mid", &top).GetTransform();
    Transform& leaf = scene.CreateObject("leaf", &mid).GetTransform();
    Transform& other = scene.CreateObject("other").GetTransform();
    other.SetLocalPosition({-4, 2, 1});
    other.SetLocalRotation(Quat::Euler(10, 20, 30));
    leaf.SetLocalPosition({1, 2, 3});
    mid.SetLocalPosition({0, 1, 0});
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"top local position", [&] { top.SetLocalPosition({5, 0, -2}); }},
        {"top local rotation", [&] { top.SetLocalRotation(Quat::Euler(0, 45, 0)); }},
        {"top local euler", [&] { top.SetLocalEulerAngles({15, 0, 5}); }},
        {"top local scale", [&] { top.SetLocalScale({2, 3, 2}); }},
        {"top world position", [&] { top.SetPosition({1, 1, 1}); }},
        {"top world rotation", [&] { top.SetRotation(Quat::Euler(0, -30, 0)); }},
        {"mid read, then top moved", [&] { (void)mid.Position(); top.SetLocalPosition({7, 0, 0}); }},
        {"mid stale, then top moved", [&] { mid.SetLocalScale({1, 2, 1}); top.SetLocalPosition({8, 0, 0}); }},
        {"mid moved under other", [&] { mid.SetParent(&other); }},
        {"mid moved back without keeping its place", [&] { mid.SetParent(&top, false); }},
        {"mid to the roots", [&] { mid.SetParent(nullptr); }},
        {"top moved under leaf's new parent", [&] { top.SetParent(&other); mid.SetParent(&top); }},
        {"leaf world position", [&] { leaf.SetPosition({0, 0, 9}); }},
        {"other rotated above everything", [&] { other.SetLocalRotation(Quat::Euler(90, 0, 0)); }},
    };
    for (const Change& change : changes) {
        ExpectSameBits(leaf, "before");
        change.apply();
        ExpectSameBits(leaf, change.name);
        ExpectSameBits(mid, change.name);
    }
}

// A transform moved every step whose children are read only now and then (a character
// whose rig nobody draws): every child read, whenever, and however long it went unread,
// shows the latest move, as does one that joined after a few moves.
TEST(Transforms, ChildrenReadNowAndThenFollowEveryMoveOfTheirParent) {
    Scene scene;
    Transform& body = scene.CreateObject("body").GetTransform();
    Transform& rig = scene.CreateObject("rig", &body).GetTransform();
    Transform& arm = scene.CreateObject("arm", &rig).GetTransform();
    Transform& mesh = scene.CreateObject("mesh", &body).GetTransform();
    Transform& hat = scene.CreateObject("hat").GetTransform();
    rig.SetLocalPosition({0, 0.9f, 0});
    arm.SetLocalPosition({0.3f, 0.4f, 0});
    mesh.SetLocalRotation(Quat::Euler(0, 30, 0));
    hat.SetLocalPosition({0, 2, 0});
    std::vector<Transform*> readable = {&rig, &arm, &mesh};
    for (int step = 0; step < 24; ++step) {
        body.SetRotation(Quat::Euler(0, 7.0f * static_cast<float>(step), 0));
        if (step % 5 == 4) body.SetPosition({0.1f * static_cast<float>(step), 0, 0});
        if (step == 9) {
            hat.SetParent(&body); // joins a parent whose children were all left unread
            readable.push_back(&hat);
        }
        // Each child is read on its own rhythm: every step, every other, every third...
        for (size_t i = 0; i < readable.size(); ++i)
            if (step % static_cast<int>(i + 1) == 0) ExpectSameBits(*readable[i], "a read after the parent moved");
    }
}

// Whether an object is active in the hierarchy is kept too, and every switch or move
// above it must show.
TEST(Transforms, KeptActivityFollowsSwitchesAndMovesAbove) {
    Scene scene;
    SceneObject& top = scene.CreateObject("top");
    SceneObject& mid = scene.CreateObject("mid", &top.GetTransform());
    SceneObject& leaf = scene.CreateObject("leaf", &mid.GetTransform());
    SceneObject& elsewhere = scene.CreateObject("elsewhere");
    EXPECT_TRUE(leaf.ActiveInHierarchy());
    top.SetActive(false);
    EXPECT_FALSE(leaf.ActiveInHierarchy());
    mid.GetTransform().SetParent(&elsewhere.GetTransform());
    EXPECT_TRUE(leaf.ActiveInHierarchy());
    elsewhere.SetActive(false);
    EXPECT_FALSE(leaf.ActiveInHierarchy());
    leaf.GetTransform().SetParent(&top.GetTransform());
    EXPECT_FALSE(leaf.ActiveInHierarchy());
    top.SetActive(true);
    EXPECT_TRUE(leaf.ActiveInHierarchy());
}

// The world version of a transform moves with every change that can move it, and with
// nothing else; a change that reaches it through an already stale transform counts too.
TEST(Transforms, WorldVersionChangesExactlyWhenThePlacementMayHave) {
    Scene scene;
    Transform& top = scene.CreateObject("top").GetTransform();
    Transform& mid = scene.CreateObject("mid", &top).GetTransform();
    Transform& leaf = scene.CreateObject("leaf", &mid).GetTransform();
    Transform& sibling = scene.CreateObject("sibling", &mid).GetTransform();
    Transform& kid = scene.CreateObject("kid", &leaf).GetTransform();
    Transform& other = scene.CreateObject("other").GetTransform();
    other.SetLocalPosition({-4, 2, 1});
    leaf.SetLocalPosition({1, 2, 3});
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool leafMoves; // the leaf's version must change (else it must not)
        bool kidMoves;  // the same for the leaf's child
    };
    const std::vector<Change> changes = {
        {"grandparent moved", [&] { top.SetLocalPosition({5, 0, -2}); }, true, true},
        {"grandparent turned in world space", [&] { top.SetRotation(Quat::Euler(0, -30, 0)); }, true, true},
        {"grandparent scaled", [&] { top.SetLocalScale({2, 3, 2}); }, true, true},
        {"parent moved under another object", [&] { mid.SetParent(&other); }, true, true},
        {"parent moved back without keeping its place", [&] { mid.SetParent(&top, false); }, true, true},
        {"grandparent moved under another object", [&] { top.SetParent(&other); }, true, true},
        {"own scale set", [&] { leaf.SetLocalScale({1, 2, 1}); }, true, true},
        {"own position set to the value it had", [&] { leaf.SetLocalPosition(leaf.LocalPosition()); }, true, true},
        {"own world position", [&] { leaf.SetPosition({0, 0, 9}); }, true, true},
        {"itself moved to the roots", [&] { leaf.SetParent(nullptr); }, true, true},
        {"itself moved back under the parent", [&] { leaf.SetParent(&mid); }, true, true},
        {"parent set, read, then grandparent moved", [&] { mid.SetLocalPosition({0, 1, 0}); (void)mid.Position(); top.SetLocalPosition({7, 0, 0}); }, true, true},
        // The kid goes stale with the leaf, the leaf alone is read, and the move from
        // the top stops at the stale kid: the kid must still show the change.
        {"own set and read, then grandparent moved", [&] { leaf.SetLocalRotation(Quat::Euler(0, 10, 0)); (void)leaf.Position(); top.SetLocalPosition({8, 0, 0}); }, true, true},
        {"the root above everything turned", [&] { other.SetLocalRotation(Quat::Euler(90, 0, 0)); }, true, true},
        {"only the kid moved", [&] { kid.SetLocalPosition({0, 3, 0}); }, false, true},
        {"a sibling moved", [&] { sibling.SetLocalPosition({4, 4, 4}); }, false, false},
        {"a sibling moved under the leaf's parent again", [&] { sibling.SetParent(&mid, false); }, false, false},
        {"a sibling reordered", [&] { sibling.SetSiblingIndex(0); }, false, false},
        {"an unrelated root moved", [&] { scene.CreateObject("far").GetTransform().SetLocalPosition({1, 1, 1}); }, false, false},
        {"everything read", [&] { (void)top.Position(); (void)leaf.Rotation(); (void)kid.LossyScale(); }, false, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        uint64_t leafBefore = leaf.WorldVersion();
        uint64_t kidBefore = kid.WorldVersion();
        Vec3 leafAt = leaf.Position();
        change.apply();
        EXPECT_EQ(leaf.WorldVersion() != leafBefore, change.leafMoves);
        EXPECT_EQ(kid.WorldVersion() != kidBefore, change.kidMoves);
        if (!change.leafMoves) {
            EXPECT_EQ(leaf.Position(), leafAt);
        }
        // Once read, the placement is kept: reading it again, with nothing changed,
        // recomputes nothing and gives the same version.
        const uint64_t leafRead = leaf.WorldVersion(), kidRead = kid.WorldVersion();
        (void)leaf.Position();
        (void)kid.Rotation();
        (void)leaf.LossyScale();
        EXPECT_EQ(leaf.WorldVersion(), leafRead);
        EXPECT_EQ(kid.WorldVersion(), kidRead);
    }
}
