// Bodies leaving the world keep Bullet's lists in the order Bullet's own removal would
// leave them: that order is the order Bullet steps the bodies in, so a run stays the
// same run however the world takes its bodies out.
#include <algorithm>
#include <random>

#include <btBulletDynamicsCommon.h>

#include "PhysicsTestSupport.h"
#include "platform/physics/PhysicsWorldProbe.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

std::vector<btRigidBody*> MovingBodies(btDiscreteDynamicsWorld& w) {
    const auto& list = w.getNonStaticRigidBodies();
    std::vector<btRigidBody*> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

std::vector<btCollisionObject*> Objects(btDiscreteDynamicsWorld& w) {
    const auto& list = w.getCollisionObjectArray();
    std::vector<btCollisionObject*> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

// Bullet's removal: the first match swapped with the last, then dropped.
template <class T>
void SwapRemove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    ASSERT_NE(it, list.end());
    std::iter_swap(it, list.end() - 1);
    list.pop_back();
}

template <class T>
T* OnlyMissing(const std::vector<T*>& before, const std::vector<T*>& after) {
    T* missing = nullptr;
    for (T* x : before)
        if (std::find(after.begin(), after.end(), x) == after.end()) {
            EXPECT_EQ(missing, nullptr) << "one object left per removal";
            missing = x;
        }
    return missing;
}

} // namespace

TEST_F(PhysicsFixture, BodiesLeavingTheWorldKeepBulletsOrderOfTheRest) {
    // Dynamic and kinematic bodies with static colliders between them, some bodies
    // under others, removed in a shuffled order with new bodies coming and bodies made
    // again in between (a body switched between kinematic and dynamic is rebuilt: out
    // and in again).
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 24; ++i) {
        SceneObject& b = Ball(("Body" + std::to_string(i)).c_str(), {float(i) * 3, 1, 0});
        if (i % 3 == 0) b.GetComponent<RigidBody>()->SetKinematic(true);
        objects.push_back(&b);
        if (i % 4 == 1) objects.push_back(&Box(("Wall" + std::to_string(i)).c_str(), {float(i) * 3, -2, 0}, {1, 1, 1}));
        if (i % 5 == 2) {
            SceneObject& child = Ball(("Child" + std::to_string(i)).c_str(), {float(i) * 3, 4, 0});
            child.GetTransform().SetParent(&b.GetTransform(), true);
            objects.push_back(&child);
        }
    }
    Steps(1);
    PhysicsWorldProbe probe(World());
    btDiscreteDynamicsWorld& bullet = probe.BulletWorld();
    ASSERT_GT(MovingBodies(bullet).size(), 20u);

    std::mt19937 random(7);
    std::shuffle(objects.begin(), objects.end(), random);
    int removed = 0, rebuilt = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneObject* o = objects[i];
        if (o->GetTransform().ChildCount() > 0) continue; // one Bullet object per removal
        if (i % 3 == 1) {
            // A new body comes at the end of the lists, where those before it once were.
            Ball(("Late" + std::to_string(i)).c_str(), {float(i) * 3, 8, 0});
            Steps(1);
        }
        if (i % 4 == 3) {
            // Rebuilt: it leaves and comes back at the end of the lists.
            if (RigidBody* body = o->GetComponent<RigidBody>()) {
                body->SetKinematic(!body->IsKinematic());
                Steps(1);
                ++rebuilt;
            }
        }
        auto moving = MovingBodies(bullet);
        auto all = Objects(bullet);
        scene.DestroyImmediate(*o);
        Steps(1);
        const auto movingAfter = MovingBodies(bullet);
        const auto allAfter = Objects(bullet);
        if (btCollisionObject* gone = OnlyMissing(all, allAfter)) {
            SwapRemove(all, gone);
            // It is freed by now: found by address among the moving ones.
            for (btRigidBody* rb : moving)
                if (static_cast<btCollisionObject*>(rb) == gone) {
                    SwapRemove(moving, rb);
                    break;
                }
            ++removed;
        }
        EXPECT_EQ(allAfter, all) << "after removing " << o->Name();
        EXPECT_EQ(movingAfter, moving) << "after removing " << o->Name();
    }
    EXPECT_GT(removed, 20);
    EXPECT_GT(rebuilt, 3);
}

TEST_F(PhysicsFixture, BodiesChangedInAnyOrderAreBuiltAgainInTheOrderTheyCame) {
    // Bodies marked to be built again in a scrambled order (a few, as after a restart,
    // or many) are built again in the order they first came: each leaves Bullet's
    // lists and comes back at their end, one after another.
    struct Case {
        const char* what;
        std::vector<int> changed; // indexes of the bodies switched, in the order switched
    };
    const std::vector<Case> cases = {
        {"the last first", {19, 0, 1, 2, 3}},
        {"a few scrambled", {5, 3, 17, 1}},
        {"many scrambled", {19, 2, 17, 4, 15, 6, 13, 8, 11, 10, 9, 12, 7, 14, 5, 16, 3, 18, 1}},
    };
    for (const Case& c : cases) {
        std::vector<RigidBody*> bodies;
        for (int i = 0; i < 20; ++i)
            bodies.push_back(Ball(("Body" + std::to_string(i)).c_str(), {float(i) * 3, 1, 0}).GetComponent<RigidBody>());
        Steps(1);
        PhysicsWorldProbe probe(World());
        btDiscreteDynamicsWorld& bullet = probe.BulletWorld();
        const auto first = MovingBodies(bullet);
        ASSERT_EQ(first.size(), bodies.size()) << c.what;
        for (int i : c.changed) bodies[static_cast<size_t>(i)]->SetKinematic(true);
        Steps(1);
        std::vector<int> inOrder = c.changed;
        std::sort(inOrder.begin(), inOrder.end());
        auto expected = first;
        for (int i : inOrder) {
            SwapRemove(expected, first[static_cast<size_t>(i)]);
            expected.push_back(first[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(MovingBodies(bullet), expected) << c.what;
        scene.Clear();
    }
}
