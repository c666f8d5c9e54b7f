// Small fixtures for the physics tests: a scene with its world, a probe that records
// the contact and trigger callbacks it gets, and builders for bodies and colliders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Ragdoll.h"
#include "platform/physics/Register.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Scene.h"

namespace Dravik::test {

// A flat copy of what one callback reported. Names are copied as strings, so a hit can still be
// read after the other object is destroyed. Trigger hits leave the normal at its default and the
// point count at 0.
struct Hit {
    std::string hook;      // begin, stay, end, enter, exit
    std::string other;     // name of the other collider's object
    Vec3 normal;           // of the first point (contacts)
    int points = 0;
    bool otherHasBody = false;
    // Physics step count at the time of the callback, so a test can tell which step a hit belongs
    // to.
    uint64_t step = 0;
};

// Records the physics callbacks of its object; `onBegin` may act on the contact.
struct PhysicsProbe : Component {
    DRAVIK_COMPONENT(PhysicsProbe)
public:
    std::vector<Hit> hits;
    std::function<void(const Contact&)> onBegin;
    // Adds 1 for each exact match of the hook name; a misspelt name gives 0 rather than an error.
    int Count(const std::string& hook) const {
        int n = 0;
        for (auto& h : hits) n += h.hook == hook;
        return n;
    }
    void OnContactBegin(const Contact& c) override {
        // Stored before the handler runs, so a handler that looks at hits already finds this
        // contact there.
        Record("begin", c);
        if (onBegin) onBegin(c);
    }
    void OnContactStay(const Contact& c) override { Record("stay", c); }
    void OnContactEnd(const Contact& c) override { Record("end", c); }
    void OnTriggerEnter(const TriggerContact& c) override {
        hits.push_back({"enter", c.other->Name(), {}, 0, c.otherBody != nullptr, Time().physicsStepCount});
    }
    void OnTriggerExit(const TriggerContact& c) override {
        hits.push_back({"exit", c.other->Name(), {}, 0, c.otherBody != nullptr, Time().physicsStepCount});
    }

private:
    void Record(const char* hook, const Contact& c) {
        // The first point is read only when there is one; a contact without points records a
        // default normal.
        hits.push_back({hook, c.other->Name(), c.pointCount ? c.points[0].normal : Vec3{}, c.pointCount,
                        c.otherBody != nullptr, Time().physicsStepCount});
    }
};

class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine time outlives a single test, so it is reset here; otherwise step counts would
        // carry over from the test before.
        Time() = EngineTime{};
        if (const char* data = std::getenv("DRAVIK_DATA")) Resources::SetRoot(data);
        RegisterPhysicsComponents();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its settings.
        ASSERT_TRUE(PhysicsWorld::LoadSettings(scene, error)) << error;
    }
    PhysicsWorld& World() { return PhysicsWorld::Of(scene); }
    int Layer(const char* name) const { return scene.Layers().NameToLayer(name); }

    // Adds a collider but no body; a test that wants the box to move adds its own. The size is the
    // full extent: a floor 1 high centred at y -0.5 has its top at 0.
    SceneObject& Box(const char* name, Vec3 at, Vec3 size, int layer = 0, Transform* parent = nullptr) {
        SceneObject& o = scene.CreateObject(name, parent);
        o.GetTransform().SetPosition(at);
        o.SetLayer(layer);
        o.AddComponent<BoxCollider>().SetSize(size);
        return o;
    }
    SceneObject& Ball(const char* name, Vec3 at, float radius = 0.5f, int layer = 0) {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        o.SetLayer(layer);
        o.AddComponent<SphereCollider>().SetRadius(radius);
        o.AddComponent<RigidBody>();
        return o;
    }
    // Runs physics steps only, one after another. The ragdoll tests count 5 steps as 0.1 s, so one
    // step is 0.02 s.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.RunPhysicsStep();
    }

    Scene scene;
};

} // namespace Dravik::test
