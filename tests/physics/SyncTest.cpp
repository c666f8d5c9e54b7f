// Physics reads a transform's world pose only when something in its chain of parents
// changed, and writes a pose back only when it differs from the one it last wrote.
// These cases move things behind physics' back in every way a chain can change and
// check the world still sees it.
#include "PhysicsTestSupport.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

bool Near(Vec3 a, Vec3 b, float eps) { return (a - b).Length() <= eps; }

} // namespace

TEST_F(PhysicsFixture, PlacementsChangedAnywhereUpTheChainReachTheWorld) {
    // Something sits two levels down under Holder/Arm, away from its partner at z = 5,
    // and has stood still for a while; then one link of its chain changes so that it
    // lands on the partner. The carried thing is either a kinematic body or a static
    // trigger; both sides must hear that they met.
    struct Case {
        const char* name;
        bool carryBody;                     // the kinematic body is carried, else the trigger
        Vec3 armLocal;                      // Arm's local position before the change
        void (*change)(SceneObject& holder, SceneObject& arm, SceneObject& carried, Scene& scene);
    };
    const Case cases[] = {
        {"own local position", true, {0, 0, 0}, [](SceneObject&, SceneObject&, SceneObject& c, Scene&) { c.GetTransform().SetLocalPosition({0, 0, 5}); }},
        {"parent position", true, {0, 0, 0}, [](SceneObject&, SceneObject& a, SceneObject&, Scene&) { a.GetTransform().SetLocalPosition({0, 0, 5}); }},
        {"grandparent rotation", true, {0, 0, -5}, [](SceneObject& h, SceneObject&, SceneObject&, Scene&) { h.GetTransform().SetLocalRotation(Quat::Euler(0, 180, 0)); }},
        {"grandparent scale", true, {0, 0, 1}, [](SceneObject& h, SceneObject&, SceneObject&, Scene&) { h.GetTransform().SetLocalScale({5, 5, 5}); }},
        {"re-parented in place", true, {0, 0, 0}, [](SceneObject&, SceneObject&, SceneObject& c, Scene& s) {
             SceneObject& far = s.CreateObject("Far");
             far.GetTransform().SetPosition({0, 0, 5});
             c.GetTransform().SetParent(&far.GetTransform(), false);
         }},
        {"whole chain put under a new root", true, {0, 0, 0}, [](SceneObject& h, SceneObject&, SceneObject&, Scene& s) {
             SceneObject& far = s.CreateObject("Far");
             far.GetTransform().SetPosition({0, 0, 5});
             h.GetTransform().SetParent(&far.GetTransform(), false);
         }},
        {"trigger: parent position", false, {0, 0, 0}, [](SceneObject&, SceneObject& a, SceneObject&, Scene&) { a.GetTransform().SetLocalPosition({0, 0, 5}); }},
        {"trigger: grandparent rotation", false, {0, 0, -5}, [](SceneObject& h, SceneObject&, SceneObject&, Scene&) { h.GetTransform().SetLocalRotation(Quat::Euler(0, 180, 0)); }},
        {"trigger: grandparent scale", false, {0, 0, 1}, [](SceneObject& h, SceneObject&, SceneObject&, Scene&) { h.GetTransform().SetLocalScale({5, 5, 5}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear();
        SceneObject& holder = scene.CreateObject("Holder");
        SceneObject& arm = scene.CreateObject("Arm", &holder.GetTransform());
        arm.GetTransform().SetLocalPosition(c.armLocal);
        auto makeBody = [&](const char* name, Transform* parent) -> SceneObject& {
            SceneObject& o = scene.CreateObject(name, parent);
            o.AddComponent<SphereCollider>().SetRadius(0.25f);
            o.AddComponent<RigidBody>().SetKinematic(true);
            return o;
        };
        auto makeTrigger = [&](const char* name, Transform* parent) -> SceneObject& {
            SceneObject& o = scene.CreateObject(name, parent);
            auto& box = o.AddComponent<BoxCollider>();
            box.SetSize({1, 1, 1});
            box.SetTrigger(true);
            return o;
        };
        SceneObject& carried = c.carryBody ? makeBody("Carried", &arm.GetTransform()) : makeTrigger("Carried", &arm.GetTransform());
        SceneObject& partner = c.carryBody ? makeTrigger("Partner", nullptr) : makeBody("Partner", nullptr);
        partner.GetTransform().SetPosition({0, 0, 5});
        auto& carriedProbe = carried.AddComponent<PhysicsProbe>();
        auto& partnerProbe = partner.AddComponent<PhysicsProbe>();

        Steps(5);
        ASSERT_TRUE(carriedProbe.hits.empty() && partnerProbe.hits.empty()) << "they start apart";
        c.change(holder, arm, carried, scene);
        ASSERT_TRUE(Near(carried.GetTransform().Position(), {0, 0, 5}, 1e-4f)) << carried.GetTransform().Position();
        Steps(2);
        EXPECT_EQ(carriedProbe.Count("enter"), 1);
        EXPECT_EQ(partnerProbe.Count("enter"), 1);
    }
}

TEST_F(PhysicsFixture, ABodyReEnabledAfterBeingMovedStartsWhereItWasPut) {
    SceneObject& zone = Box("Zone", {0, 0, 5}, {1, 1, 1});
    zone.GetComponent<BoxCollider>()->SetTrigger(true);
    auto& zoneProbe = zone.AddComponent<PhysicsProbe>();
    SceneObject& ball = Ball("Ball", {0, 0, 0}, 0.25f);
    auto& body = *ball.GetComponent<RigidBody>();
    body.SetUseGravity(false);
    Steps(3);

    body.SetEnabled(false);
    ball.GetTransform().SetPosition({0, 0, 5});
    Steps(2);
    EXPECT_EQ(zoneProbe.Count("enter"), 0) << "a disabled body is not in the world";
    body.SetEnabled(true);
    Steps(2);
    EXPECT_EQ(zoneProbe.Count("enter"), 1);
    EXPECT_TRUE(Near(ball.GetTransform().Position(), {0, 0, 5}, 1e-5f)) << ball.GetTransform().Position();
}

TEST_F(PhysicsFixture, APhysicsMoveBackToTheLastWrittenPoseStillOverridesAPlacement) {
    // A kinematic body held in place by a physics move every step writes the same pose
    // each time. When game code places its transform elsewhere and the move puts it
    // back, the transform must show the move, though the body's pose did not change.
    // Held directly and held under a parent (whose local values the write recomputes).
    for (bool underParent : {false, true}) {
        SCOPED_TRACE(underParent ? "under a parent" : "at the root");
        scene.Clear();
        SceneObject& parent = scene.CreateObject("Parent");
        parent.GetTransform().SetPosition({1, 2, 3});
        parent.GetTransform().SetRotation(Quat::Euler(0, 30, 0));
        SceneObject& held = Box("Held", {0, 0, 0}, {1, 1, 1}, 0, underParent ? &parent.GetTransform() : nullptr);
        auto& body = held.AddComponent<RigidBody>();
        body.SetKinematic(true);
        const Vec3 spot{2, 0, 1};
        const Quat turn = Quat::Euler(0, 45, 0);
        for (int i = 0; i < 4; ++i) {
            body.MovePosition(spot);
            body.MoveRotation(turn);
            scene.RunPhysicsStep();
        }
        Vec3 restPosition = held.GetTransform().Position();
        Quat restRotation = held.GetTransform().Rotation();
        ASSERT_TRUE(Near(restPosition, spot, 1e-5f)) << restPosition;

        held.GetTransform().SetPosition({-7, 0, 0});
        held.GetTransform().SetRotation(Quat::Euler(0, -90, 0));
        body.MovePosition(spot);
        body.MoveRotation(turn);
        scene.RunPhysicsStep();
        EXPECT_EQ(held.GetTransform().Position(), restPosition);
        EXPECT_TRUE(held.GetTransform().Rotation() == restRotation);
    }
}

TEST_F(PhysicsFixture, AColliderFollowsABodyGainedOrLostAnywhereUpItsChain) {
    // A box two levels down under Holder/Link has stood unattached for steps in which
    // nothing in the scene changed; then one link of its chain is moved under a body or
    // out from under it, and the collider must join or leave that body at the next step.
    SceneObject& carrier = scene.CreateObject("Carrier");
    auto& body = carrier.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    SceneObject& holder = scene.CreateObject("Holder");
    SceneObject& link = scene.CreateObject("Link", &holder.GetTransform());
    SceneObject& box = Box("Box", {0, 0, 3}, {1, 1, 1}, 0, &link.GetTransform());
    auto* collider = box.GetComponent<BoxCollider>();
    struct Change {
        const char* name;
        std::function<void()> apply;
        RigidBody* joins;
    };
    const std::vector<Change> changes = {
        {"grandparent put under the body", [&] { holder.GetTransform().SetParent(&carrier.GetTransform()); }, &body},
        {"parent taken out to the roots", [&] { link.GetTransform().SetParent(nullptr); }, nullptr},
        {"parent put back under the carried grandparent", [&] { link.GetTransform().SetParent(&holder.GetTransform()); }, &body},
        {"grandparent taken out again", [&] { holder.GetTransform().SetParent(nullptr); }, nullptr},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Steps(5);
        change.apply();
        Steps(1);
        EXPECT_EQ(collider->AttachedRigidBody(), change.joins);
    }
    // Carried, it now moves with the body.
    holder.GetTransform().SetParent(&carrier.GetTransform());
    body.SetVelocity({1, 0, 0});
    Steps(50);
    EXPECT_TRUE(Near(box.GetTransform().Position(), {1, 0, 3}, 1e-3f)) << box.GetTransform().Position();
}

TEST_F(PhysicsFixture, CollidersOfABodyThatGoesMoveToTheNextBodyUpOrStandAlone) {
    // Outer body / inner body / a box and a trigger box: both ride the inner body. As the
    // bodies go (switched off or destroyed), each collider moves to the nearest body left
    // above it, and to none once both are gone; a body coming back takes them again.
    SceneObject& outer = scene.CreateObject("Outer");
    auto& outerBody = outer.AddComponent<RigidBody>();
    outerBody.SetUseGravity(false);
    SceneObject& inner = scene.CreateObject("Inner", &outer.GetTransform());
    auto* innerBody = &inner.AddComponent<RigidBody>();
    innerBody->SetUseGravity(false);
    auto* solid = Box("Solid", {0, 0, 3}, {1, 1, 1}, 0, &inner.GetTransform()).GetComponent<BoxCollider>();
    SceneObject& sensor = Box("Sensor", {0, 0, -3}, {1, 1, 1}, 0, &inner.GetTransform());
    auto* trigger = sensor.GetComponent<BoxCollider>();
    trigger->SetTrigger(true);
    struct Change {
        const char* name;
        std::function<void()> apply;
        RigidBody* joins;
    };
    const std::vector<Change> changes = {
        {"both bodies there", [] {}, innerBody},
        {"inner body switched off", [&] { innerBody->SetEnabled(false); }, &outerBody},
        {"inner body back on", [&] { innerBody->SetEnabled(true); }, innerBody},
        {"inner body destroyed", [&] { scene.DestroyImmediate(*innerBody); }, &outerBody},
        {"outer body destroyed", [&] { scene.DestroyImmediate(outerBody); }, nullptr},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        Steps(1);
        EXPECT_EQ(solid->AttachedRigidBody(), change.joins);
        EXPECT_EQ(trigger->AttachedRigidBody(), change.joins);
    }
    // Alone, the box stands where it was left.
    Steps(20);
    EXPECT_TRUE(Near(solid->GetTransform().Position(), {0, 0, 3}, 1e-4f)) << solid->GetTransform().Position();
}

TEST_F(PhysicsFixture, BodiesAndCollidersComingAndGoingLeaveTheOthersPlaced) {
    // A step keeps its own lists of the bodies and stand-alone colliders it places. Here
    // they change between steps in every way (one in the middle of the list destroyed,
    // one switched off, new ones made) while the rest keep moving: every body that is
    // left lands where it was moved to, and a moved trigger is met where it now stands.
    auto runner = [&](const char* name, float x) -> RigidBody& {
        SceneObject& o = Ball(name, {x, 0, 0}, 0.25f);
        auto& body = *o.GetComponent<RigidBody>();
        body.SetKinematic(true);
        return body;
    };
    std::vector<RigidBody*> runners = {&runner("A", 0), &runner("B", 2), &runner("C", 4), &runner("D", 6)};
    SceneObject& gate = Box("Gate", {100, 0, 0}, {1, 1, 1});
    gate.GetComponent<BoxCollider>()->SetTrigger(true);
    auto& gateProbe = gate.AddComponent<PhysicsProbe>();
    Box("Post", {-50, 0, 0}, {1, 1, 1}); // a stand-alone collider listed before the gate's...
    SceneObject& post2 = Box("Post2", {-60, 0, 0}, {1, 1, 1}); // ... and one that goes

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"B destroyed", [&] {
             scene.DestroyImmediate(runners[1]->Object());
             runners.erase(runners.begin() + 1);
         }},
        {"C switched off", [&] {
             runners[1]->SetEnabled(false);
             runners.erase(runners.begin() + 1);
         }},
        {"E made", [&] { runners.push_back(&runner("E", 8)); }},
        {"a stand-alone collider destroyed", [&] { scene.DestroyImmediate(post2); }},
    };
    float z = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        for (int step = 0; step < 3; ++step) {
            z += 0.5f;
            for (RigidBody* b : runners) b->MovePosition({b->GetTransform().Position().x, 0, z});
            Steps(1);
            for (RigidBody* b : runners)
                ASSERT_TRUE(Near(b->GetTransform().Position(), {b->GetTransform().Position().x, 0, z}, 1e-5f))
                    << b->Object().Name() << " at " << b->GetTransform().Position();
        }
    }
    // The gate moves onto the last runner: the runner is met there.
    EXPECT_EQ(gateProbe.Count("enter"), 0);
    const Vec3 last = runners.back()->GetTransform().Position();
    gate.GetTransform().SetPosition(last);
    Steps(1);
    EXPECT_EQ(gateProbe.Count("enter"), 1);
}
