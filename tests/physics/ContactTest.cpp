#include <algorithm>
#include <cstring>

#include "PhysicsTestSupport.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

bool Near(Vec3 a, Vec3 b, float eps) { return (a - b).Length() <= eps; }

} // namespace

TEST_F(PhysicsFixture, BallHittingABorderIsToldWithTheNormalTowardIt) {
    // A level file: a border wall across +x and a ball flying at it without gravity.
    Json file = Json::parse(R"({"objects": [
        {"name": "Border", "layer": "Border", "position": [3, 0, 0],
         "components": [{"type": "BoxCollider", "size": [1, 4, 4]}]},
        {"name": "Ball", "layer": "Ball",
         "components": [{"type": "SphereCollider", "radius": 0.5},
                        {"type": "RigidBody", "useGravity": false, "mass": 2}]}]})");
    LoadResult loaded = SceneFile::LoadJson(scene, file, "test-level.json");
    ASSERT_TRUE(loaded) << loaded.error;
    SceneObject& ball = *scene.FindByPath("Ball");
    SceneObject& border = *scene.FindByPath("Border");
    auto& ballProbe = ball.AddComponent<PhysicsProbe>();
    auto& borderProbe = border.AddComponent<PhysicsProbe>();
    ball.GetComponent<RigidBody>()->SetVelocity({10, 0, 0});

    Steps(30);

    ASSERT_EQ(ballProbe.Count("begin"), 1);
    const Hit& hit = ballProbe.hits.front();
    EXPECT_EQ(hit.other, "Border");
    EXPECT_FALSE(hit.otherHasBody);
    EXPECT_GE(hit.points, 1);
    EXPECT_TRUE(Near(hit.normal, {-1, 0, 0}, 1e-3f)) << hit.normal;
    ASSERT_EQ(borderProbe.Count("begin"), 1);
    EXPECT_EQ(borderProbe.hits.front().other, "Ball");
    EXPECT_TRUE(borderProbe.hits.front().otherHasBody);
    EXPECT_TRUE(Near(borderProbe.hits.front().normal, {1, 0, 0}, 1e-3f)) << borderProbe.hits.front().normal;
    // The ball stopped at the wall (no bounce set) and never went through it.
    EXPECT_LT(ball.GetTransform().Position().x, 2.05f);
}

TEST_F(PhysicsFixture, ContactContinuesOnEveryStepOfATouchAndEndsWhenItLifts) {
    Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    auto& body = crate.AddComponent<RigidBody>();
    auto& probe = crate.AddComponent<PhysicsProbe>();

    Steps(50);
    ASSERT_EQ(probe.Count("begin"), 1);
    int first = static_cast<int>(probe.hits.front().step);
    int stays = probe.Count("stay");
    EXPECT_EQ(stays, 50 - first) << "one stay for every step after the first touch";
    EXPECT_EQ(probe.Count("end"), 0);
    for (auto& h : probe.hits) EXPECT_TRUE(h.hook == "end" || h.points >= 1);

    // Lifted off the floor: the touch ends once, and nothing more is said.
    body.SetUseGravity(false);
    body.SetVelocity({0, 5, 0});
    Steps(15);
    ASSERT_EQ(probe.Count("end"), 1);
    EXPECT_EQ(probe.hits.back().hook, "end");
    EXPECT_LE(probe.Count("stay"), stays + 1);
}

TEST_F(PhysicsFixture, TriggersReportEnterAndExitForKinematicAndDynamicVisitors) {
    struct Case {
        const char* name;
        bool kinematic;
    };
    for (Case c : {Case{"kinematic", true}, Case{"dynamic", false}}) {
        SCOPED_TRACE(c.name);
        scene.Clear();
        SceneObject& gate = Box("Gate", {0, 0, 5}, {2, 2, 1});
        gate.GetComponent<BoxCollider>()->SetTrigger(true);
        auto& gateProbe = gate.AddComponent<PhysicsProbe>();
        SceneObject& visitor = Ball("Visitor", {0, 0, 0}, 0.25f);
        auto& body = *visitor.GetComponent<RigidBody>();
        body.SetKinematic(c.kinematic);
        body.SetUseGravity(false);
        auto& visitorProbe = visitor.AddComponent<PhysicsProbe>();
        body.SetVelocity({0, 0, 10});

        for (int i = 0; i < 60; ++i) {
            if (c.kinematic) body.MovePosition(body.Position() + Vec3(0, 0, 10 * 0.02f));
            scene.RunPhysicsStep();
        }
        // It passed through without being pushed, and both sides heard of it.
        EXPECT_GT(visitor.GetTransform().Position().z, 10.0f);
        ASSERT_EQ(gateProbe.Count("enter"), 1);
        ASSERT_EQ(gateProbe.Count("exit"), 1);
        EXPECT_EQ(gateProbe.hits[0].other, "Visitor");
        EXPECT_TRUE(gateProbe.hits[0].otherHasBody);
        EXPECT_EQ(visitorProbe.Count("enter"), 1);
        EXPECT_EQ(visitorProbe.Count("exit"), 1);
        EXPECT_EQ(gateProbe.Count("begin") + gateProbe.Count("stay"), 0) << "triggers never report contacts";
        EXPECT_LT(gateProbe.hits[0].step, gateProbe.hits[1].step);
    }
}

TEST_F(PhysicsFixture, KinematicCharactersMeetThroughTheirTriggers) {
    // Two characters moved by physics moves only: the runner's trigger touches the
    // team-mate's body, and the team-mate's components hear of it.
    SceneObject& runner = scene.CreateObject("Runner");
    auto& runnerBody = runner.AddComponent<RigidBody>();
    runnerBody.SetKinematic(true);
    runner.AddComponent<CapsuleCollider>().SetRadius(0.3f);
    SceneObject& reach = scene.CreateObject("Reach", &runner.GetTransform());
    reach.AddComponent<SphereCollider>().SetRadius(1.0f);
    reach.GetComponent<SphereCollider>()->SetTrigger(true);
    SceneObject& mate = scene.CreateObject("Mate");
    mate.GetTransform().SetPosition({0, 0, 4});
    mate.AddComponent<RigidBody>().SetKinematic(true);
    mate.AddComponent<CapsuleCollider>().SetRadius(0.3f);
    auto& mateProbe = mate.AddComponent<PhysicsProbe>();
    auto& runnerProbe = runner.AddComponent<PhysicsProbe>();

    EXPECT_EQ(reach.GetComponent<SphereCollider>()->AttachedRigidBody(), &runnerBody);
    for (int i = 0; i < 40 && mateProbe.Count("enter") == 0; ++i) {
        runnerBody.MovePosition(runnerBody.Position() + Vec3(0, 0, 0.1f));
        scene.RunPhysicsStep();
    }
    ASSERT_EQ(mateProbe.Count("enter"), 1);
    EXPECT_EQ(mateProbe.hits[0].other, "Reach");
    EXPECT_TRUE(mateProbe.hits[0].otherHasBody);
    // The runner's own object hears it too, since the trigger rides on its body.
    EXPECT_EQ(runnerProbe.Count("enter"), 1);
    float gap = mate.GetTransform().Position().z - runner.GetTransform().Position().z;
    EXPECT_GT(gap, 1.2f) << "the trigger fired before the bodies met";
    EXPECT_LT(gap, 1.31f);
}

TEST_F(PhysicsFixture, PhysicsMovesArriveWithinTheStep) {
    SceneObject& mover = Box("Mover", {0, 0, 0}, {1, 1, 1});
    auto& kinematic = mover.AddComponent<RigidBody>();
    kinematic.SetKinematic(true);
    SceneObject& crate = Box("Crate", {5, 0, 0}, {1, 1, 1});
    auto& dynamic = crate.AddComponent<RigidBody>();
    dynamic.SetUseGravity(false);
    scene.RunPhysicsStep();

    Quat turn = Quat::Euler(0, 90, 0);
    kinematic.MovePosition({0, 0, 0.2f});
    kinematic.MoveRotation(turn);
    dynamic.MovePosition({5, 3, 0});
    scene.RunPhysicsStep();
    EXPECT_EQ(mover.GetTransform().Position(), Vec3(0, 0, 0.2f));
    EXPECT_TRUE(mover.GetTransform().Rotation() == turn);
    EXPECT_EQ(crate.GetTransform().Position(), Vec3(5, 3, 0));
    // The kinematic body swept there: Bullet gave it the move's velocity.
    EXPECT_TRUE(Near(kinematic.Velocity(), {0, 0, 10}, 1e-3f)) << kinematic.Velocity();

    // A body carried under a moving parent follows it in world space.
    SceneObject& carrier = scene.CreateObject("Carrier");
    mover.GetTransform().SetParent(&carrier.GetTransform());
    carrier.GetTransform().SetPosition({0, 0, 4});
    scene.RunPhysicsStep();
    EXPECT_TRUE(Near(mover.GetTransform().Position(), {0, 0, 4.2f}, 1e-5f));
    kinematic.MovePosition({1, 0, 0});
    scene.RunPhysicsStep();
    EXPECT_TRUE(Near(mover.GetTransform().Position(), {1, 0, 0}, 1e-5f)) << mover.GetTransform().Position();

    // A dynamic body teleported by game code takes its transform's pose.
    crate.GetTransform().SetPosition({-5, 0, 0});
    scene.RunPhysicsStep();
    EXPECT_TRUE(Near(crate.GetTransform().Position(), {-5, 0, 0}, 1e-5f));
}

TEST_F(PhysicsFixture, VelocityChangesIgnoreMass) {
    SceneObject& light = Ball("Light", {0, 0, 0});
    SceneObject& heavy = Ball("Heavy", {0, 0, 5});
    auto& a = *light.GetComponent<RigidBody>();
    auto& b = *heavy.GetComponent<RigidBody>();
    a.SetMass(0.1f);
    b.SetMass(80);
    a.SetUseGravity(false);
    b.SetUseGravity(false);
    // Before the bodies are in the world and after: the same change for both.
    a.AddVelocityChange({2, 0, 0});
    b.AddVelocityChange({2, 0, 0});
    scene.RunPhysicsStep();
    a.AddVelocityChange({0, 1, 0});
    b.AddVelocityChange({0, 1, 0});
    EXPECT_EQ(a.Velocity(), Vec3(2, 1, 0));
    EXPECT_EQ(b.Velocity(), Vec3(2, 1, 0));
    scene.RunPhysicsStep();
    EXPECT_TRUE(Near(light.GetTransform().Position(), {0.08f, 0.02f, 0}, 1e-5f)) << light.GetTransform().Position();
    EXPECT_TRUE(Near(heavy.GetTransform().Position() - Vec3(0, 0, 5), {0.08f, 0.02f, 0}, 1e-5f));
}

TEST_F(PhysicsFixture, LayersSwitchedOffNeverTouchAndLayerChangesTakeEffect) {
    // From physics.json: Ragdoll and Ball do not collide.
    ASSERT_FALSE(World().LayersCollide(Layer("Ragdoll"), Layer("Ball")));
    ASSERT_TRUE(World().LayersCollide(Layer("Ball"), Layer("Border")));
    SceneObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, Layer("Ragdoll"));
    auto& floorProbe = floor.AddComponent<PhysicsProbe>();
    SceneObject& ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, Layer("Ball"));
    auto& ballProbe = ball.AddComponent<PhysicsProbe>();
    Steps(30);
    EXPECT_TRUE(ballProbe.hits.empty());
    EXPECT_TRUE(floorProbe.hits.empty());
    EXPECT_LT(ball.GetTransform().Position().y, -0.5f) << "fell through the floor";

    // Put it back on a layer that collides: it lands. Switch it while resting: it drops.
    ball.GetTransform().SetPosition({0, 0.6f, 0});
    ball.GetComponent<RigidBody>()->SetVelocity({});
    ball.SetLayer(Layer("Default"));
    Steps(30);
    EXPECT_EQ(ballProbe.Count("begin"), 1);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.05f);
    ball.SetLayer(Layer("Ball"));
    Steps(30);
    EXPECT_LT(ball.GetTransform().Position().y, 0.0f);
    EXPECT_EQ(ballProbe.Count("begin"), 1);
}

TEST_F(PhysicsFixture, CollisionMatrixErrorsNameTheFileAndFieldAndChangeNothing) {
    struct Case {
        const char* json;
        const char* expected;
    };
    Case cases[] = {
        {R"({"Ragdoll": {"Nowhere": false}})", "physics.json: field \"collisions.Ragdoll.Nowhere\": expected a layer name"},
        {R"({"Nowhere": {"Ball": false}})", "physics.json: field \"collisions.Nowhere\": expected a layer name"},
        {R"({"Ball": {"Border": "no"}})", "physics.json: field \"collisions.Ball.Border\": expected true or false"},
        {R"({"Ball": []})", "physics.json: field \"collisions.Ball\": expected an object"},
        {R"([1])", "physics.json: field \"collisions\": expected an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(World().ApplyCollisionMatrix(Json::parse(c.json), "physics.json", error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(World().LayersCollide(Layer("Ball"), Layer("Border")));
    }
    std::string error;
    EXPECT_TRUE(World().ApplyCollisionMatrix(Json::parse(R"({"Ball": {"Border": false}})"), "x", error)) << error;
    EXPECT_FALSE(World().LayersCollide(Layer("Border"), Layer("Ball")));
}

TEST_F(PhysicsFixture, TwoFreshWorldsSteppedAlikeAreBitIdentical) {
    auto run = [](std::vector<float>& out) {
        Scene s;
        Time() = EngineTime{};
        PhysicsWorld::Of(s);
        SceneObject& floor = s.CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
        std::vector<SceneObject*> things;
        for (int i = 0; i < 12; ++i) {
            SceneObject& o = s.CreateObject("Thing");
            o.GetTransform().SetPosition({0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 4)});
            o.GetTransform().SetEulerAngles({10.0f * i, 7.0f * i, 0});
            if (i % 2) o.AddComponent<BoxCollider>().SetSize({1, 0.5f, 0.8f});
            else o.AddComponent<CapsuleCollider>().SetRadius(0.3f);
            o.AddComponent<RigidBody>().SetVelocity({0.1f * i, 0, -0.05f * i});
            things.push_back(&o);
        }
        for (int step = 0; step < 200; ++step) s.RunPhysicsStep();
        for (SceneObject* o : things) {
            Vec3 p = o->GetTransform().Position();
            Quat q = o->GetTransform().Rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    };
    std::vector<float> first, second;
    run(first);
    run(second);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // And something actually happened: the pile settled on the floor.
    EXPECT_LT(first[1], 3.0f);
}

TEST_F(PhysicsFixture, DestroyingObjectsFromInsideCallbacksIsSafe) {
    // Two balls hit the same target in one step; the first to be told destroys it at
    // once, and the other ball's callback for the same step must not see it.
    SceneObject& target = Box("Target", {0, 0, 0}, {1, 1, 1});
    auto& targetProbe = target.AddComponent<PhysicsProbe>();
    SceneObject& left = Ball("Left", {-0.99f, 0, 0});
    SceneObject& right = Ball("Right", {0.99f, 0, 0});
    for (SceneObject* b : {&left, &right}) b->GetComponent<RigidBody>()->SetUseGravity(false);
    auto& leftProbe = left.AddComponent<PhysicsProbe>();
    auto& rightProbe = right.AddComponent<PhysicsProbe>();
    leftProbe.onBegin = [&](const Contact& c) { scene.DestroyImmediate(*c.other); };
    rightProbe.onBegin = [&](const Contact& c) { scene.DestroyImmediate(*c.other); };

    Steps(3);
    EXPECT_EQ(scene.FindByPath("Target"), nullptr);
    EXPECT_EQ(leftProbe.Count("begin") + rightProbe.Count("begin"), 1);
    (void)targetProbe; // destroyed with its object

    // A body that destroys itself in its own callback, and a whole level torn down
    // at once while things touch.
    SceneObject& level = scene.CreateObject("Level");
    Box("Floor", {0, -3.5f, 0}, {20, 1, 20}, 0, &level.GetTransform());
    for (int i = 0; i < 100; ++i) {
        SceneObject& o = Box("Crate", {-5.0f + 0.5f * (i % 20), -2.5f + 1.01f * (i / 20), 0}, {0.4f, 1, 0.4f}, 0,
                             &level.GetTransform());
        o.AddComponent<RigidBody>();
        auto& p = o.AddComponent<PhysicsProbe>();
        if (i == 7) p.onBegin = [&, obj = &o](const Contact&) { scene.DestroyImmediate(*obj); };
    }
    Steps(20);
    scene.DestroyImmediate(level);
    Steps(3);
    EXPECT_EQ(World().BodyCount(), 2u) << "only the two balls are left";
}

TEST_F(PhysicsFixture, CollidersJoinTheNearestBodyAboveAndFollowReparenting) {
    SceneObject& carrier = scene.CreateObject("Carrier");
    auto& body = carrier.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    SceneObject& part = Box("Part", {0, 0, 2}, {1, 1, 1}, 0, &carrier.GetTransform());
    SceneObject& loose = Box("Loose", {5, 0, 0}, {1, 1, 1});
    auto* partCollider = part.GetComponent<BoxCollider>();
    auto* looseCollider = loose.GetComponent<BoxCollider>();
    scene.RunPhysicsStep();
    EXPECT_EQ(partCollider->AttachedRigidBody(), &body);
    EXPECT_EQ(looseCollider->AttachedRigidBody(), nullptr);

    // The loose box is picked up: it now moves with the carrier.
    loose.GetTransform().SetParent(&carrier.GetTransform());
    body.SetVelocity({0, 0, 1});
    scene.RunPhysicsStep();
    EXPECT_EQ(looseCollider->AttachedRigidBody(), &body);
    Steps(49);
    EXPECT_NEAR(carrier.GetTransform().Position().z, 1.0f, 1e-3f);
    EXPECT_NEAR(loose.GetTransform().Position().z, 1.0f, 1e-3f);

    // Scaled colliders are built at their world size: a ball lands on a floor half a
    // unit high made of a unit box scaled 10 x 0.5 x 10 under a scaled parent.
    SceneObject& parent = scene.CreateObject("Scaled");
    parent.GetTransform().SetLocalScale({2, 0.5f, 2});
    SceneObject& floor = Box("Floor", {0, -10.25f, 0}, {1, 1, 1}, 0, &parent.GetTransform());
    floor.GetTransform().SetLocalScale({5, 1, 5});
    SceneObject& ball = Ball("Drop", {3, -9, 0});
    Steps(60);
    EXPECT_NEAR(ball.GetTransform().Position().y, -10.0f + 0.5f, 0.05f);

    // Removing the carrier's body leaves its colliders static where they stand.
    carrier.GetComponent<RigidBody>()->SetEnabled(false);
    scene.RunPhysicsStep();
    EXPECT_EQ(partCollider->AttachedRigidBody(), nullptr);
}

namespace {

// Hook listeners writing "object/tag hook other points" into a shared log.
std::vector<std::string>* g_hookLog = nullptr;

void LogHook(const Component& c, const char* tag, const char* hook, const SceneObject& other, int points) {
    g_hookLog->push_back(c.Object().Name() + "/" + tag + " " + hook + " " + other.Name() + " " + std::to_string(points));
}

struct HearsAll : Component {
    DRAVIK_COMPONENT(HearsAll)
public:
    std::string tag;
    void OnContactBegin(const Contact& c) override { LogHook(*this, tag.c_str(), "begin", *c.other, c.pointCount); }
    void OnContactStay(const Contact& c) override { LogHook(*this, tag.c_str(), "stay", *c.other, c.pointCount); }
    void OnContactEnd(const Contact& c) override { LogHook(*this, tag.c_str(), "end", *c.other, c.pointCount); }
    void OnTriggerEnter(const TriggerContact& c) override { LogHook(*this, tag.c_str(), "enter", *c.other, 0); }
    void OnTriggerExit(const TriggerContact& c) override { LogHook(*this, tag.c_str(), "exit", *c.other, 0); }
};

struct HearsNone : Component {
    DRAVIK_COMPONENT(HearsNone)
};

struct HearsStay : Component {
    DRAVIK_COMPONENT(HearsStay)
public:
    void OnContactStay(const Contact& c) override { LogHook(*this, "one", "stay", *c.other, c.pointCount); }
};

struct HearsBegin : Component {
    DRAVIK_COMPONENT(HearsBegin)
public:
    void OnContactBegin(const Contact& c) override { LogHook(*this, "one", "begin", *c.other, c.pointCount); }
};

struct HearsExit : Component {
    DRAVIK_COMPONENT(HearsExit)
public:
    void OnTriggerExit(const TriggerContact& c) override { LogHook(*this, "one", "exit", *c.other, 0); }
};

} // namespace

TEST_F(PhysicsFixture, ComponentsLeavingAHookAloneChangeNothingForThoseThatHandleIt) {
    // A crate (its collider on a child) lands on a floor, rests, then rises through a
    // trigger zone. Every object holds a listener for one hook, one for none and one
    // for all, in different orders. The same run with every listener hearing all
    // hooks, cut down to the hooks each really handles, must be the very same log:
    // the listeners that skip a hook change neither what the others hear nor when.
    enum class Role { All, None, One };
    auto run = [&](bool everyoneHearsAll, std::vector<Component*>& none, std::vector<Component*>& one) {
        scene.Clear();
        none.clear();
        one.clear();
        auto add = [&](SceneObject& o, Role role, auto oneKind) {
            using One = decltype(oneKind);
            if (everyoneHearsAll || role == Role::All) {
                o.AddComponent<HearsAll>().tag = role == Role::All ? "all" : role == Role::None ? "none" : "one";
            } else if (role == Role::None) {
                none.push_back(&o.AddComponent<HearsNone>());
            } else {
                one.push_back(&o.AddComponent<One>());
            }
        };
        SceneObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
        add(floor, Role::None, HearsBegin{});
        add(floor, Role::One, HearsBegin{});
        add(floor, Role::All, HearsBegin{});
        SceneObject& crate = scene.CreateObject("Crate");
        crate.GetTransform().SetPosition({0, 0.6f, 0});
        auto& body = crate.AddComponent<RigidBody>();
        add(crate, Role::All, HearsStay{});
        add(crate, Role::None, HearsStay{});
        add(crate, Role::One, HearsStay{});
        SceneObject& hull = Box("Hull", {0, 0.6f, 0}, {1, 1, 1}, 0, &crate.GetTransform());
        add(hull, Role::One, HearsBegin{});
        add(hull, Role::All, HearsBegin{});
        add(hull, Role::None, HearsBegin{});
        SceneObject& zone = Box("Zone", {0, 4, 0}, {3, 1, 3});
        zone.GetComponent<BoxCollider>()->SetTrigger(true);
        add(zone, Role::One, HearsExit{});
        add(zone, Role::None, HearsExit{});
        add(zone, Role::All, HearsExit{});

        std::vector<std::string> log;
        g_hookLog = &log;
        Steps(20);
        body.SetUseGravity(false);
        body.SetVelocity({0, 5, 0});
        Steps(60);
        g_hookLog = nullptr;
        return log;
    };
    std::vector<Component*> none, one;
    std::vector<std::string> full = run(true, none, one);
    std::vector<std::string> expected;
    for (const std::string& line : full) {
        bool oneHandles = line.rfind("Floor/one begin", 0) == 0 || line.rfind("Hull/one begin", 0) == 0 ||
                          line.rfind("Crate/one stay", 0) == 0 || line.rfind("Zone/one exit", 0) == 0;
        if (line.find("/all ") != std::string::npos || oneHandles) expected.push_back(line);
    }
    std::vector<std::string> partial = run(false, none, one);
    EXPECT_EQ(partial, expected);

    // The run had every kind of call, on both sides of each pair.
    auto has = [&](const char* prefix) {
        return std::any_of(partial.begin(), partial.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    for (const char* prefix : {"Floor/all begin Hull", "Hull/all begin Floor", "Crate/all begin Floor", "Crate/one stay Floor",
                               "Floor/all stay", "Floor/all end Hull", "Crate/all end", "Hull/one begin", "Floor/one begin",
                               "Zone/all enter Hull", "Zone/one exit Hull", "Hull/all enter Zone", "Crate/all exit Zone"})
        EXPECT_TRUE(has(prefix)) << prefix;
    // The hooks left alone were found out; the handled ones never were.
    ASSERT_EQ(none.size(), 4u);
    for (Component::Hook hook : {Component::kHookContactBegin, Component::kHookContactStay, Component::kHookContactEnd,
                                 Component::kHookTriggerEnter, Component::kHookTriggerExit})
        EXPECT_TRUE(none[1]->HookUnused(hook)) << "crate's silent listener, hook " << int(hook);
    EXPECT_FALSE(one[1]->HookUnused(Component::kHookContactStay));
    EXPECT_TRUE(one[1]->HookUnused(Component::kHookContactBegin));
    EXPECT_FALSE(one[3]->HookUnused(Component::kHookTriggerExit));
    EXPECT_TRUE(one[3]->HookUnused(Component::kHookTriggerEnter));
}

TEST_F(PhysicsFixture, ListenersAddedSwitchedOrDestroyedBetweenStepsAreHeardInOrderFromTheNextStep) {
    // A crate whose collider sits on a child rests on a floor. Between steps, listeners
    // come and go on both of its objects: each step must tell exactly those that are
    // there and switched on then, the collider's object first, each in the order added.
    Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& crate = scene.CreateObject("Crate");
    crate.GetTransform().SetPosition({0, 0.5f, 0});
    crate.AddComponent<RigidBody>();
    SceneObject& hull = Box("Hull", {0, 0.5f, 0}, {1, 1, 1}, 0, &crate.GetTransform());
    auto& first = hull.AddComponent<HearsAll>();
    first.tag = "first";
    std::vector<std::string> log;
    g_hookLog = &log;
    Steps(10); // settled: every step is a stay
    auto stepHeard = [&] {
        log.clear();
        Steps(1);
        std::vector<std::string> who;
        for (const std::string& line : log)
            if (line.find(" stay Floor") != std::string::npos) who.push_back(line.substr(0, line.find(' ')));
        return who;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(stepHeard(), (List{"Hull/first"}));

    auto& onBody = crate.AddComponent<HearsAll>();
    onBody.tag = "body";
    auto& second = hull.AddComponent<HearsAll>();
    second.tag = "second";
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/second", "Crate/body"})) << "added";

    first.SetEnabled(false);
    EXPECT_EQ(stepHeard(), (List{"Hull/second", "Crate/body"})) << "switched off";
    first.SetEnabled(true);
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/second", "Crate/body"})) << "switched on again";

    // A listener that left the hook alone before is not told; one that handles it is,
    // even when it arrives after the silent one was found out.
    hull.AddComponent<HearsNone>();
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/second", "Crate/body"}));
    auto& third = hull.AddComponent<HearsAll>();
    third.tag = "third";
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/second", "Hull/third", "Crate/body"}));

    scene.DestroyImmediate(second);
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/third", "Crate/body"})) << "destroyed";
    scene.RunFrame(0.0f); // the destroyed one is freed at the end of the frame
    EXPECT_EQ(stepHeard(), (List{"Hull/first", "Hull/third", "Crate/body"})) << "after it was freed";
    g_hookLog = nullptr;
}

TEST_F(PhysicsFixture, AStayNobodyHearsStartsBeingToldOnceAListenerArrivesOnEitherSide) {
    // A crate rests on a floor with no one listening on either side, step after step.
    // Then listeners arrive between steps, on the floor, the crate's collider object and
    // its body's object in turn: each is told of the very next step's stay, and the pair
    // keeps reporting one point set per step to every side that listens.
    SceneObject& floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& crate = scene.CreateObject("Crate");
    crate.GetTransform().SetPosition({0, 0.5f, 0});
    crate.AddComponent<RigidBody>();
    SceneObject& hull = Box("Hull", {0, 0.5f, 0}, {1, 1, 1}, 0, &crate.GetTransform());
    std::vector<std::string> log;
    g_hookLog = &log;
    Steps(20);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(World().TouchingPairCount(), 1u);

    using List = std::vector<std::string>;
    struct Case {
        SceneObject* on;
        const char* tag;
        List heard; // the stays told on the next step, in delivery order
    };
    const Case cases[] = {
        {&floor, "floor", {"Floor/floor stay Hull"}},
        {&hull, "hull", {"Floor/floor stay Hull", "Hull/hull stay Floor"}},
        {&crate, "body", {"Floor/floor stay Hull", "Hull/hull stay Floor", "Crate/body stay Floor"}},
    };
    for (const Case& c : cases) {
        c.on->AddComponent<HearsAll>().tag = c.tag;
        for (int step = 0; step < 3; ++step) {
            log.clear();
            Steps(1);
            List heard;
            for (const std::string& line : log) heard.push_back(line.substr(0, line.rfind(' ')));
            EXPECT_EQ(heard, c.heard) << c.tag << " step " << step;
            for (const std::string& line : log) EXPECT_NE(line.back(), '0') << line; // points told
        }
    }
    g_hookLog = nullptr;
}
