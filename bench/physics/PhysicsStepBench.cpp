// The cost of one physics step of a big level through our layer, against the same
// bodies stepped by Bullet directly in the same run, and the heap allocations of a
// step (counted by the global operator new of AllocationCounter.h).
//
// The level: one ball rolling on the pitch, 8 characters (kinematic capsules with a
// trigger sphere each) and 30 opponents (kinematic capsules with a ragdoll, switched
// off) moved by physics moves every step, 200 border boxes, 12 trigger boxes and a floor.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"

namespace {

using namespace Dravik;

// Builds the same level twice, once from scene components and once from plain Bullet objects, and
// times a step of each. The four placement functions and Offset feed both builds, so mover i gets
// the same target at the same step number in either. Each constructor does the whole setup, and
// Step then moves the movers before it runs the physics. The two registered benchmarks step a
// fresh level of their own; main then builds one more of each, warms them up, times them in turns
// and counts the layer's allocations last.
constexpr float kDt = 0.02f;
constexpr int kCharacters = 8;
constexpr int kOpponents = 30;
constexpr int kBorders = 200;
constexpr int kTriggers = 12;

// Zigzags down the pitch: i = 3 gives x = -3 + 6 = 3 and z = 30.
Vec3 CharacterStart(int i) { return {-3.0f + 6.0f * (i % 2), 0, 10.0f * i}; }
// Rows of five, 8 apart; i / 5 is an integer division that picks the row. For i = 7 the column is
// 2 and the row 1, so x = 0 and z = 23.
Vec3 OpponentStart(int i) { return {-4.0f + 2.0f * (i % 5), 0, 15.0f + 8.0f * (i / 5)}; }
// Even indexes go to the left wall and odd ones to the right. With one pair per unit of z, the 200
// unit cubes form two closed walls from z = 0 to z = 100.
Vec3 BorderAt(int i) { return {i % 2 ? 6.0f : -6.0f, 0.5f, 0.5f + 1.0f * (i / 2)}; }
Vec3 TriggerAt(int i) { return {0, 0.5f, 7.0f + 8.0f * i}; }
// Every mover runs back and forth and sways sideways, like a level in play; the level
// looks the same however long it runs, so every round measures the same work.
Vec3 Offset(int i, int step) { return {0.3f * std::sin(0.05f * step + i), 0, 3.0f * std::sin(0.01f * step + 0.5f * i)}; }

// ---------------------------------------------------------------- our layer

struct LayerLevel {
    Scene scene;
    std::vector<RigidBody*> movers;
    // Parallel to movers: starts[i] is the rest position of movers[i].
    std::vector<Vec3> starts;
    int step = 0;

    LayerLevel() {
        // The engine time is global, so it is reset here; otherwise a level built later in the run
        // would start from the clock an earlier one left behind.
        Time() = EngineTime{};
        PhysicsWorld::Of(scene);
        SceneObject& floor = scene.CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 50});
        // Full edge lengths. Centred at y = -0.5 with height 1, the floor has its top at y = 0,
        // where the characters' feet are.
        floor.AddComponent<BoxCollider>().SetSize({14, 1, 120});
        for (int i = 0; i < kBorders; ++i) {
            SceneObject& b = scene.CreateObject("Border");
            b.GetTransform().SetPosition(BorderAt(i));
            b.AddComponent<BoxCollider>().SetSize({1, 1, 1});
        }
        for (int i = 0; i < kTriggers; ++i) {
            SceneObject& t = scene.CreateObject("Pickup");
            t.GetTransform().SetPosition(TriggerAt(i));
            auto& c = t.AddComponent<BoxCollider>();
            c.SetSize({1, 1, 1});
            c.SetTrigger(true);
        }
        SceneObject& ball = scene.CreateObject("Ball");
        ball.GetTransform().SetPosition({0, 0.3f, 1});
        ball.AddComponent<SphereCollider>().SetRadius(0.3f);
        ball.AddComponent<RigidBody>().SetVelocity({0.5f, 0, 3});
        // Adds one mover and records its body and start together, which keeps the two vectors in
        // step. The body's address is kept while more components are added, so components must
        // stay where they are in memory.
        auto character = [&](Vec3 at, bool withTrigger, bool withRagdoll) {
            SceneObject& o = scene.CreateObject("Character");
            o.GetTransform().SetPosition(at);
            auto& body = o.AddComponent<RigidBody>();
            body.SetKinematic(true);
            auto& capsule = o.AddComponent<CapsuleCollider>();
            capsule.SetRadius(0.3f);
            capsule.SetHeight(1.8f);
            // Half of the 1.8 height, so the capsule's lowest point is at the object's origin, its
            // feet.
            capsule.SetCenter({0, 0.9f, 0});
            if (withTrigger) {
                // A child of the character, so it is carried along with it; the raw level has to
                // move its trigger by hand.
                SceneObject& reach = scene.CreateObject("Reach", &o.GetTransform());
                auto& s = reach.AddComponent<SphereCollider>();
                s.SetRadius(1.0f);
                s.SetTrigger(true);
            }
            if (withRagdoll) o.AddComponent<Ragdoll>();
            movers.push_back(&body);
            starts.push_back(at);
        };
        // Characters first, then opponents, as in RawLevel. The index sets the phase in Offset, so
        // a different order here would give the two levels different motion.
        for (int i = 0; i < kCharacters; ++i) character(CharacterStart(i), true, false);
        for (int i = 0; i < kOpponents; ++i) character(OpponentStart(i), false, true);
        scene.RunPendingCreates();
    }
    void Step() {
        ++step;
        // The target is worked out from the start position, not from the last pose, so no error
        // builds up over thousands of steps.
        for (size_t i = 0; i < movers.size(); ++i) movers[i]->MovePosition(starts[i] + Offset(static_cast<int>(i), step));
        scene.RunPhysicsStep();
    }
};

// ---------------------------------------------------------------- raw Bullet

// The same semantics as our layer's filter: anything touches unless both sides are
// static, so kinematic characters meet the static world and each other.
struct RawFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (a->getUserIndex() == 0 && b->getUserIndex() == 0) return false; // static with static
        if (a->getUserIndex2() != 0 && a->getUserIndex2() == b->getUserIndex2()) return false; // a body and its trigger
        return true;
    }
};

struct RawLevel {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world takes the addresses of the members above, so they are declared, and therefore
    // built, before it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    RawFilter filter;
    // Owns the shapes; the collision objects hold plain pointers to them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> movers;
    std::vector<btCollisionObject*> triggers; // riding on movers[i]
    std::vector<Vec3> starts;
    btRigidBody* ball = nullptr;
    btTransform ballPose;
    std::vector<btTransform> moverPoses;
    int step = 0;
    long long touching = 0;

    // Makes an object that does not move and puts it in the world. The shape must already be owned
    // by shapes; the new object is owned by objects, and the reference returned stays valid when
    // that vector grows, as the object itself is on the heap.
    btCollisionObject& AddStatic(btCollisionShape* shape, Vec3 at, bool trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        // With CF_NO_CONTACT_RESPONSE Bullet still finds the contacts of a trigger but the solver
        // pushes nothing apart.
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // A new collision object starts active. Put to sleep, it is skipped when the world
        // refreshes bounding boxes, which matters with 213 such objects.
        o->forceActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), 1, -1);
        objects.push_back(std::move(o));
        return *objects.back();
    }
    // Takes ownership and hands the pointer back, so a shape can be created inside the call that
    // uses it.
    btCollisionShape* Shape(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }

    RawLevel() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Only active objects get their bounding boxes refreshed in a step. Anything that is moved
        // must therefore be kept active, or the broadphase would go on using its old place.
        world.setForceUpdateAllAabbs(false);
        // Once a filter callback is set, Bullet asks it instead of comparing groups and masks, so
        // the 1 and -1 given when objects are added do not decide the pairs.
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // btBoxShape takes half extents: 7, 0.5 and 60 make the 14 x 1 x 120 floor of the other
        // level.
        AddStatic(Shape(new btBoxShape(btVector3(7, 0.5f, 60))), {0, -0.5f, 50}, false);
        for (int i = 0; i < kBorders; ++i) AddStatic(Shape(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f))), BorderAt(i), false);
        for (int i = 0; i < kTriggers; ++i) AddStatic(Shape(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f))), TriggerAt(i), true);

        btCollisionShape* sphere = Shape(new btSphereShape(0.3f));
        btVector3 inertia;
        // A body that turns needs its inertia at construction. For a solid sphere it is 0.4 * m *
        // r * r, here 0.4 * 1 * 0.09 = 0.036 on each axis.
        sphere->calculateLocalInertia(1, inertia);
        auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, sphere, inertia));
        ball = b.get();
        ball->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 1)));
        ball->setInterpolationWorldTransform(ball->getWorldTransform());
        ball->setLinearVelocity(btVector3(0.5f, 0, 3));
        // Bullet scales the spin by (1 - damping)^dt in a step. Solving for a factor of 1 / (1 +
        // 0.05 * 0.02) = 1 / 1.001 per step gives a damping of about 0.0487. Linear damping stays
        // 0.
        ball->setDamping(0, 1 - std::pow(1 / (1 + 0.05f * kDt), 1 / kDt));
        ball->forceActivationState(DISABLE_DEACTIVATION);
        ball->setUserIndex(1);
        world.addRigidBody(ball, 1, -1);
        objects.push_back(std::move(b));

        int id = 1;
        auto character = [&](Vec3 at, bool withTrigger) {
            // The capsule sits 0.9 above the character's feet, so the body is a compound.
            auto* compound = static_cast<btCompoundShape*>(Shape(new btCompoundShape(false)));
            // Bullet's capsule height leaves out the round caps: 1.2 + 2 * 0.3 = 1.8, the full
            // height set in the other level.
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)),
                                    Shape(new btCapsuleShape(0.3f, 1.2f)));
            auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, compound));
            btRigidBody* rb = body.get();
            // Mass 0 has flagged the body static; this replaces that flag. It must happen before
            // addRigidBody, which puts static bodies to sleep and leaves them out of its list of
            // moving ones.
            rb->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
            // Bullet derives a kinematic body's velocity from the change between this transform
            // and the current one. Left at the origin, a character starting at z = 70 would get
            // about 70 / 0.02 = 3500 units per second in the first step.
            rb->setInterpolationWorldTransform(rb->getWorldTransform());
            // Keeps the body from falling asleep, so its bounding box follows it in each step.
            rb->forceActivationState(DISABLE_DEACTIVATION);
            rb->setUserIndex(1);
            // Ids start at 2. The character's trigger gets the same id below, which is how the
            // filter recognises the two and drops their pair.
            rb->setUserIndex2(++id);
            world.addRigidBody(rb, 1, -1);
            objects.push_back(std::move(body));
            movers.push_back(rb);
            starts.push_back(at);
            btCollisionObject* trigger = nullptr;
            if (withTrigger) {
                auto t = std::make_unique<btCollisionObject>();
                t->setCollisionShape(Shape(new btSphereShape(1.0f)));
                t->setWorldTransform(rb->getWorldTransform());
                t->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                t->forceActivationState(DISABLE_DEACTIVATION);
                t->setUserIndex(1);
                t->setUserIndex2(id);
                world.addCollisionObject(t.get(), 1, -1);
                trigger = t.get();
                objects.push_back(std::move(t));
            }
            // Pushed even when null, so that triggers[i] always belongs to movers[i].
            triggers.push_back(trigger);
        };
        for (int i = 0; i < kCharacters; ++i) character(CharacterStart(i), true);
        for (int i = 0; i < kOpponents; ++i) character(OpponentStart(i), false);
        // Sized once here, so Step can write the poses in place without allocating.
        moverPoses.resize(movers.size());
    }
    void Step() {
        ++step;
        for (size_t i = 0; i < movers.size(); ++i) {
            Vec3 p = starts[i] + Offset(static_cast<int>(i), step);
            btTransform pose(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            movers[i]->setWorldTransform(pose);
            if (triggers[i]) triggers[i]->setWorldTransform(pose);
        }
        // With 0 substeps Bullet takes exactly one step of the given length and keeps no left-over
        // time, so one call is one physics step.
        world.stepSimulation(kDt, 0, kDt);
        // What any game needs after a step: the poses back and the touching points.
        ballPose = ball->getWorldTransform();
        for (size_t i = 0; i < movers.size(); ++i) moverPoses[i] = movers[i]->getWorldTransform();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            // The comparison adds 0 or 1. Bullet keeps points that are slightly apart too, so
            // those up to 0.01 count as touching and wider gaps do not.
            for (int j = 0; j < m->getNumContacts(); ++j) touching += m->getContactPoint(j).getDistance() <= 0.01f;
        }
    }
};

// Mean wall time of one step in seconds; works for any type with a Step method.
template <class Level>
double SecondsPerStep(Level& level, int steps) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) level.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / steps;
}

void BM_LayerStep(benchmark::State& state) {
    LayerLevel level;
    for (auto _ : state) level.Step();
}
// The fixed count makes both benchmarks run the same steps, 1 to 3000, instead of as many as each
// has time for.
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_RawBulletStep(benchmark::State& state) {
    RawLevel level;
    for (auto _ : state) level.Step();
}
BENCHMARK(BM_RawBulletStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The ratio: both levels stepped in turns, the best of several rounds of each.
    auto layer = std::make_unique<LayerLevel>();
    auto raw = std::make_unique<RawLevel>();
    for (int i = 0; i < 200; ++i) {
        layer->Step();
        raw->Step();
    }
    double bestLayer = 1e9, bestRaw = 1e9;
    // Taking turns lets a slow spell of the machine hit both levels, and keeping the minimum drops
    // the rounds that were disturbed.
    for (int round = 0; round < 7; ++round) {
        bestLayer = std::min(bestLayer, SecondsPerStep(*layer, 300));
        bestRaw = std::min(bestRaw, SecondsPerStep(*raw, 300));
    }
    // By now the layer has run 200 + 7 * 300 = 2300 steps, so buffers that grow early on are not
    // counted.
    const std::size_t before = AllocationCount();
    constexpr int kCounted = 500;
    for (int i = 0; i < kCounted; ++i) layer->Step();
    double allocationsPerStep = static_cast<double>(AllocationCount() - before) / kCounted;

    std::printf("physics_step_layer_us %.2f us\n", bestLayer * 1e6);
    std::printf("physics_step_raw_bullet_us %.2f us\n", bestRaw * 1e6);
    std::printf("physics_step_ratio_vs_raw_bullet %.3f ratio\n", bestLayer / bestRaw);
    // An average over 500 steps: a single stray allocation shows up as 0.002.
    std::printf("physics_step_allocations %.3f allocations_per_step\n", allocationsPerStep);
    std::printf("physics_bodies %zu count\n", PhysicsWorld::Of(layer->scene).BodyCount());
    benchmark::Shutdown();
    return 0;
}
