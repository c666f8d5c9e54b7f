#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// Records every callback it gets as "name:hook".
struct Probe : Component {
    DRAVIK_COMPONENT(Probe)
public:
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    bool destroySelfOnFrame = false;
    bool destroyObjectOnFrame = false;
    Component* destroyOtherOnFrame = nullptr;
    void Say(const char* hook) { log->push_back(Object().Name() + ":" + hook); }
    void OnConstruct() override { Say("construct"); }
    void OnEnable() override { Say("enable"); }
    void OnCreate() override { Say("create"); }
    void OnPhysicsStep() override { Say("step"); }
    void OnFrame() override {
        Say("frame");
        if (destroySelfOnFrame) GetScene().DestroyImmediate(*this);
        if (destroyObjectOnFrame) {
            GetScene().DestroyImmediate(Object()); // collected at once: this component is gone after the call
            return;
        }
        if (destroyOtherOnFrame) GetScene().DestroyImmediate(*destroyOtherOnFrame);
    }
    void OnLateFrame() override { Say("late"); }
    void OnDisable() override { Say("disable"); }
    void OnDestroy() override { Say("destroy"); }
};

struct Quiet : Component {
    DRAVIK_COMPONENT(Quiet)
};

struct Thrower : Component {
    DRAVIK_COMPONENT(Thrower)
public:
    void OnFrame() override { throw std::runtime_error("boom"); }
};

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override { Time() = EngineTime{}; }
    Probe& AddProbe(SceneObject& o) {
        return o.AddComponent<Probe>(&log);
    }
    std::vector<std::string> log; // outlives the scene, whose teardown still logs
    Scene scene;
};

} // namespace

TEST_F(SceneFixture, OrderOfALoadedSceneAndOfOneFrame) {
    scene.SuspendLifecycle();
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = scene.CreateObject("b");
    AddProbe(a);
    AddProbe(b);
    scene.ResumeLifecycle();
    // Both constructed before either is created.
    EXPECT_EQ(log, (std::vector<std::string>{"a:construct", "a:enable", "b:construct", "b:enable"}));
    log.clear();
    scene.RunFrame(0.02f); // exactly one physics step
    EXPECT_EQ(log, (std::vector<std::string>{"a:create", "b:create", "a:step", "b:step", "a:frame", "b:frame",
                                             "a:late", "b:late"}));
    log.clear();
    scene.RunFrame(0.01f); // no step due yet
    EXPECT_EQ(log, (std::vector<std::string>{"a:frame", "b:frame", "a:late", "b:late"}));
}

TEST_F(SceneFixture, ObjectsActivatedLaterAreConstructedThenAndCreatedBeforeTheirFirstUpdate) {
    SceneObject& parent = scene.CreateObject("parent");
    parent.SetActive(false);
    SceneObject& child = scene.CreateObject("child", &parent.GetTransform());
    AddProbe(child);
    scene.RunFrame(0.02f);
    EXPECT_TRUE(log.empty()) << "nothing runs under an inactive parent";
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"child:construct", "child:enable"}));
    log.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"child:disable", "child:enable"})) << "constructed once only";
    log.clear();
    scene.RunFrame(0.005f);
    EXPECT_EQ(log, (std::vector<std::string>{"child:create", "child:frame", "child:late"}));
}

TEST_F(SceneFixture, AComponentMayDestroyItselfOrALaterOneDuringTheWalk) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = scene.CreateObject("b");
    SceneObject& c = scene.CreateObject("c");
    Probe& pa = AddProbe(a);
    Probe& pb = AddProbe(b);
    Probe& pc = AddProbe(c);
    scene.RunFrame(0.005f);
    log.clear();
    pa.destroySelfOnFrame = true;
    pb.destroyOtherOnFrame = &pc;
    Ref<Probe> refA(&pa), refC(&pc);
    scene.RunFrame(0.005f);
    EXPECT_EQ(log, (std::vector<std::string>{"a:frame", "a:disable", "a:destroy", "b:frame", "c:disable",
                                             "c:destroy", "b:late"}));
    EXPECT_FALSE(refA.Alive());
    EXPECT_FALSE(refC.Alive());
}

TEST_F(SceneFixture, DeferredDestructionWaitsForTheEndOfTheFrameAndRefsNotice) {
    SceneObject& root = scene.CreateObject("root");
    SceneObject& kid = scene.CreateObject("kid", &root.GetTransform());
    AddProbe(root);
    AddProbe(kid);
    scene.RunFrame(0.005f);
    log.clear();
    Ref<SceneObject> rootRef(&root), kidRef(&kid);
    scene.Destroy(root);
    EXPECT_TRUE(rootRef.Alive());
    EXPECT_TRUE(root.PendingDestroy());
    scene.RunFrame(0.005f);
    // It still ran this frame, then went, children first.
    EXPECT_EQ(log, (std::vector<std::string>{"root:frame", "kid:frame", "root:late", "kid:late", "kid:disable",
                                             "kid:destroy", "root:disable", "root:destroy"}));
    EXPECT_FALSE(rootRef.Alive());
    EXPECT_FALSE(kidRef.Alive());
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(SceneFixture, AFailingHookIsLoggedAndTheFrameGoesOn) {
    SceneObject& a = scene.CreateObject("a");
    a.AddComponent<Thrower>();
    SceneObject& b = scene.CreateObject("b");
    AddProbe(b);
    scene.RunFrame(0.005f);
    EXPECT_NE(std::find(log.begin(), log.end(), "b:frame"), log.end());
}

TEST_F(SceneFixture, FindAllSkipsInactiveObjectsAndKeepsCreationOrder) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = scene.CreateObject("b");
    SceneObject& c = scene.CreateObject("c", &b.GetTransform());
    a.AddComponent<Quiet>();
    Quiet& qb = b.AddComponent<Quiet>();
    c.AddComponent<Quiet>();
    qb.SetEnabled(false);
    EXPECT_EQ(scene.FindAll<Quiet>().size(), 3u) << "disabled components count, as on an active object";
    b.SetActive(false);
    EXPECT_EQ(scene.FindAll<Quiet>().size(), 1u);
    EXPECT_EQ(scene.FindByPath("b/c"), &c);
    EXPECT_EQ(scene.FindByPath("b/x"), nullptr);
}

struct Answer : Component {
    DRAVIK_COMPONENT(Answer)
public:
    int got = 0;
    bool OnMessage(std::string_view m) override { return m == "ShowADS" && ++got; }
};

TEST_F(SceneFixture, MessagesReachEveryAnsweringComponentOrAreReported) {
    SceneObject& o = scene.CreateObject("manager");
    Answer& ans = o.AddComponent<Answer>();
    EXPECT_TRUE(o.SendMessage("ShowADS"));
    EXPECT_EQ(ans.got, 1);
    EXPECT_FALSE(o.SendMessage("Nobody"));
}

// The walks visit only components that use a hook; those dropping out, going away or
// coming later must not disturb creation order.
TEST_F(SceneFixture, HookWalksKeepCreationOrderAsComponentsComeAndGo) {
    SceneObject& a = scene.CreateObject("a");
    a.AddComponent<Quiet>();
    AddProbe(a);
    SceneObject& b = scene.CreateObject("b");
    b.AddComponent<Quiet>();
    AddProbe(b);
    scene.RunFrame(0.005f);
    scene.Destroy(a);
    scene.RunFrame(0.005f);
    SceneObject& c = scene.CreateObject("c");
    AddProbe(c);
    b.AddComponent<Quiet>();
    Probe& late = AddProbe(b);
    log.clear();
    scene.RunFrame(0.005f);
    EXPECT_EQ(log, (std::vector<std::string>{"c:create", "b:create", "b:frame", "c:frame", "b:frame", "b:late",
                                             "c:late", "b:late"}));
    scene.DestroyImmediate(late);
    log.clear();
    scene.RunFrame(0.005f);
    EXPECT_EQ(log, (std::vector<std::string>{"b:step", "c:step", "b:frame", "c:frame", "b:late", "c:late"}));
}

namespace {

// On its frame, switches other objects on and off.
struct Switcher : Component {
    DRAVIK_COMPONENT(Switcher)
public:
    std::vector<std::pair<SceneObject*, bool>> switches;
    void OnFrame() override {
        for (auto [o, on] : switches) o->SetActive(on);
        switches.clear();
    }
};

} // namespace

TEST_F(SceneFixture, ComponentsSwitchedDuringAWalkRunInCreationOrderFromThenOn) {
    // Objects 0..4 each with a probe; a switcher sits between 1 and 2 in creation order.
    std::vector<SceneObject*> o;
    for (int i = 0; i < 2; ++i) AddProbe(*o.emplace_back(&scene.CreateObject(std::to_string(i))));
    Switcher& sw = scene.CreateObject("switcher").AddComponent<Switcher>();
    for (int i = 2; i < 5; ++i) AddProbe(*o.emplace_back(&scene.CreateObject(std::to_string(i))));
    scene.RunFrame(0.005f);
    o[0]->SetActive(false);
    o[4]->SetActive(false);
    auto frameHooks = [&] {
        std::vector<std::string> seen;
        for (const std::string& s : log)
            if (s.find(":step") == std::string::npos) seen.push_back(s);
        log.clear();
        return seen;
    };

    // Switched on behind the walk: waits for the next one. Ahead of it: runs in this one.
    // Switched off ahead of it: skipped.
    log.clear();
    sw.switches = {{o[0], true}, {o[3], false}, {o[4], true}};
    scene.RunFrame(0.005f);
    EXPECT_EQ(frameHooks(), (std::vector<std::string>{"1:frame", "0:enable", "3:disable", "4:enable", "2:frame",
                                                      "4:frame", "0:late", "1:late", "2:late", "4:late"}));

    // Back on, every one runs where it was made, not where it came back.
    o[3]->SetActive(true);
    o[0]->SetActive(false);
    o[0]->SetActive(true);
    log.clear();
    scene.RunFrame(0.005f);
    EXPECT_EQ(frameHooks(), (std::vector<std::string>{"0:frame", "1:frame", "2:frame", "3:frame", "4:frame", "0:late",
                                                      "1:late", "2:late", "3:late", "4:late"}));
}

TEST_F(SceneFixture, AComponentSwitchedOffAndOnInOneWalkRunsInItsPlaceAndAGoneOneIsNotTouched) {
    // Objects 0..3 each with a probe, a switcher between 1 and 2; probe 2 destroys its own
    // object at once (it is freed while the walk is on, and the walk must not look at it).
    std::vector<SceneObject*> o;
    std::vector<Probe*> probes;
    for (int i = 0; i < 2; ++i) probes.push_back(&AddProbe(*o.emplace_back(&scene.CreateObject(std::to_string(i)))));
    Switcher& sw = scene.CreateObject("switcher").AddComponent<Switcher>();
    for (int i = 2; i < 4; ++i) probes.push_back(&AddProbe(*o.emplace_back(&scene.CreateObject(std::to_string(i)))));
    scene.RunFrame(0.005f);
    log.clear();
    probes[2]->destroyObjectOnFrame = true;
    // Behind the walk (0) and ahead of it (3), each off and on again before the walk goes on.
    sw.switches = {{o[0], false}, {o[0], true}, {o[3], false}, {o[3], true}};
    scene.RunFrame(0.005f);
    std::vector<std::string> seen;
    for (const std::string& s : log)
        if (s.find(":step") == std::string::npos) seen.push_back(s);
    EXPECT_EQ(seen, (std::vector<std::string>{"0:frame", "1:frame", "0:disable", "0:enable", "3:disable", "3:enable",
                                              "2:frame", "2:disable", "2:destroy", "3:frame", "0:late", "1:late",
                                              "3:late"}));
    log.clear();
    scene.RunFrame(0.005f);
    seen.clear();
    for (const std::string& s : log)
        if (s.find(":step") == std::string::npos) seen.push_back(s);
    EXPECT_EQ(seen, (std::vector<std::string>{"0:frame", "1:frame", "3:frame", "0:late", "1:late", "3:late"}));
}

namespace {

// A late hook with nothing to do until woken; says when it runs.
struct Sleeper : Component {
    DRAVIK_COMPONENT(Sleeper)
public:
    explicit Sleeper(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    bool restAfterLate = false;
    void OnConstruct() override { SetHookResting(kHookLate, true); }
    void OnLateFrame() override {
        log->push_back(Object().Name() + ":late");
        if (restAfterLate) SetHookResting(kHookLate, true);
    }
    void Wake() { SetHookResting(kHookLate, false); }
};

// On its late hook, wakes sleepers.
struct Waker : Component {
    DRAVIK_COMPONENT(Waker)
public:
    explicit Waker(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    std::vector<Sleeper*> wake;
    void OnLateFrame() override {
        log->push_back("waker:late");
        for (Sleeper* s : wake) s->Wake();
        wake.clear();
    }
};

} // namespace

TEST_F(SceneFixture, AWalkPassesRestingHooksByAndAWokenOneRunsInItsPlaceFromThenOn) {
    // Creation order: sleeper 0, the waker, sleeper 1.
    Sleeper& s0 = scene.CreateObject("0").AddComponent<Sleeper>(&log);
    Waker& waker = scene.CreateObject("waker").AddComponent<Waker>(&log);
    Sleeper& s1 = scene.CreateObject("1").AddComponent<Sleeper>(&log);
    auto frame = [&] {
        log.clear();
        scene.RunFrame(0.005f);
        return log;
    };
    using Log = std::vector<std::string>;
    EXPECT_EQ(frame(), (Log{"waker:late"}));
    EXPECT_TRUE(s0.HookResting(Component::kHookLate));

    // Woken during the walk: the one ahead of it runs in this walk, the one behind it
    // in the next, each in its place.
    waker.wake = {&s0, &s1};
    EXPECT_EQ(frame(), (Log{"waker:late", "1:late"}));
    EXPECT_EQ(frame(), (Log{"0:late", "waker:late", "1:late"}));

    // Resting from inside its own hook: it ran this time, not the next.
    s0.restAfterLate = true;
    EXPECT_EQ(frame(), (Log{"0:late", "waker:late", "1:late"}));
    EXPECT_EQ(frame(), (Log{"waker:late", "1:late"}));

    // Switching the object off and on keeps a rest; a wake while off counts when it is on.
    s0.restAfterLate = false;
    s0.Object().SetActive(false);
    s0.Object().SetActive(true);
    s1.Object().SetActive(false);
    s1.Wake();
    EXPECT_EQ(frame(), (Log{"waker:late"}));
    s0.Wake();
    s1.Object().SetActive(true);
    EXPECT_EQ(frame(), (Log{"0:late", "waker:late", "1:late"}));
}
