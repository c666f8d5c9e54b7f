// Lists that per-frame systems keep between frames (FindAllKept) must be exactly what a
// fresh FindAll gives after any change to the tree; and switching objects on and off
// from inside another switch's hooks reaches every component.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

struct Mark : Component {
    DRAVIK_COMPONENT(Mark)
public:
    int enables = 0, disables = 0;
    SceneObject* alsoSwitch = nullptr; // switched along with this one's object, from its hooks
    void OnEnable() override {
        ++enables;
        if (alsoSwitch) alsoSwitch->SetActive(true);
    }
    void OnDisable() override {
        ++disables;
        if (alsoSwitch) alsoSwitch->SetActive(false);
    }
};

struct Tree {
    Scene scene;
    SceneObject& root = scene.CreateObject("root");
    SceneObject& child = scene.CreateObject("child", &root.GetTransform());
    SceneObject& other = scene.CreateObject("other");
    SceneObject& off = scene.CreateObject("off");
    Tree() {
        for (SceneObject* o : {&root, &child, &other, &off}) o->AddComponent<Mark>();
        off.SetActive(false);
        scene.RunFrame(0.02f);
    }
};

} // namespace

TEST(KeptList, FollowsEveryChangeOfTheTree) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"component added", [](Tree& t) { t.other.AddComponent<Mark>(); }},
        {"object created with one", [](Tree& t) { t.scene.CreateObject("new", &t.child.GetTransform()).AddComponent<Mark>(); }},
        {"component destroyed now", [](Tree& t) { t.scene.DestroyImmediate(*t.other.GetComponent<Mark>()); }},
        {"component destroyed at frame end", [](Tree& t) { t.scene.Destroy(*t.other.GetComponent<Mark>()); t.scene.RunFrame(0.02f); }},
        {"object destroyed", [](Tree& t) { t.scene.DestroyImmediate(t.root); }},
        {"parent switched off", [](Tree& t) { t.root.SetActive(false); }},
        {"inactive object switched on", [](Tree& t) { t.off.SetActive(true); }},
        {"moved under an inactive parent", [](Tree& t) { t.other.GetTransform().SetParent(&t.off.GetTransform()); }},
        {"moved out from under one", [](Tree& t) {
             t.root.SetActive(false);
             std::vector<Mark*> warm;
             uint64_t v = Scene::kNoVersion;
             t.scene.FindAllKept(warm, v);
             t.child.GetTransform().SetParent(nullptr);
         }},
    };
    for (const Case& c : cases) {
        Tree t;
        std::vector<Mark*> kept;
        uint64_t version = Scene::kNoVersion;
        t.scene.FindAllKept(kept, version);
        ASSERT_EQ(kept, t.scene.FindAll<Mark>()) << c.name;
        t.scene.FindAllKept(kept, version); // unchanged: kept as it is
        ASSERT_EQ(kept, t.scene.FindAll<Mark>()) << c.name;
        c.change(t);
        t.scene.FindAllKept(kept, version);
        EXPECT_EQ(kept, t.scene.FindAll<Mark>()) << c.name;
    }
}

TEST(KeptList, ObjectsSwitchedFromInsideASwitchAllFollow) {
    // Each object's hooks switch the next one; switched often, every component follows.
    Scene scene;
    std::vector<SceneObject*> chain;
    for (int i = 0; i < 4; ++i) {
        SceneObject& o = scene.CreateObject("o" + std::to_string(i));
        o.AddComponent<Mark>();
        o.AddComponent<Mark>();
        chain.push_back(&o);
    }
    for (int i = 0; i + 1 < 4; ++i) chain[i]->GetComponent<Mark>()->alsoSwitch = chain[i + 1];
    scene.RunFrame(0.02f);
    for (int round = 0; round < 20; ++round) {
        chain[0]->SetActive(false);
        for (SceneObject* o : chain) EXPECT_FALSE(o->ActiveSelf()) << round;
        chain[0]->SetActive(true);
    }
    for (SceneObject* o : chain) {
        std::vector<Mark*> marks;
        o->GetComponents(marks);
        for (Mark* m : marks) {
            EXPECT_TRUE(o->ActiveSelf());
            EXPECT_EQ(m->enables, 21) << o->Name();
            EXPECT_EQ(m->disables, 20) << o->Name();
        }
    }
}

// What depends only on which components there are (who hears a touch) reads the
// components version: it moves with every component added or destroyed, and with
// nothing else (switching, moving to another parent, objects without components).
TEST(KeptList, TheComponentsVersionMovesOnlyWithComponents) {
    struct Case {
        const char* change;
        std::function<void(Tree&)> apply;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"a component added", [](Tree& t) { t.other.AddComponent<Mark>(); }, true},
        {"a component destroyed", [](Tree& t) { t.scene.DestroyImmediate(*t.other.GetComponent<Mark>()); }, true},
        {"an object with a component destroyed", [](Tree& t) { t.scene.DestroyImmediate(t.child); }, true},
        {"an object switched off", [](Tree& t) { t.root.SetActive(false); }, false},
        {"an object switched on", [](Tree& t) { t.off.SetActive(true); }, false},
        {"an object moved to another parent", [](Tree& t) { t.child.GetTransform().SetParent(&t.other.GetTransform()); }, false},
        {"an empty object made", [](Tree& t) { t.scene.CreateObject("empty"); }, false},
    };
    for (const Case& c : cases) {
        Tree t;
        const uint64_t structure = t.scene.StructureVersion(), components = t.scene.ComponentsVersion();
        c.apply(t);
        EXPECT_NE(t.scene.StructureVersion(), structure) << c.change << ": the structure moved";
        EXPECT_EQ(t.scene.ComponentsVersion() != components, c.moves) << c.change;
    }
}

// Look-ups of parents and components key on the hierarchy version: every change of the
// tree's shape or of what its objects carry must bump it (or they would answer from a
// tree that is gone), while switching objects on and off, which the switches of play do
// all the time, leaves it alone. The structure version moves with every one of them.
TEST(KeptList, HierarchyVersionMovesWithShapeAndComponentsOnly) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        bool hierarchy; // the hierarchy version moves
    };
    const Case cases[] = {
        {"component added", [](Tree& t) { t.other.AddComponent<Mark>(); }, true},
        {"object created", [](Tree& t) { t.scene.CreateObject("new", &t.child.GetTransform()); }, true},
        {"component destroyed now", [](Tree& t) { t.scene.DestroyImmediate(*t.other.GetComponent<Mark>()); }, true},
        {"component destroyed at frame end", [](Tree& t) { t.scene.Destroy(*t.other.GetComponent<Mark>()); t.scene.RunFrame(0.02f); }, true},
        {"object destroyed", [](Tree& t) { t.scene.DestroyImmediate(t.child); }, true},
        {"moved to another parent", [](Tree& t) { t.other.GetTransform().SetParent(&t.root.GetTransform()); }, true},
        {"moved to the roots", [](Tree& t) { t.child.GetTransform().SetParent(nullptr); }, true},
        {"parent switched off", [](Tree& t) { t.root.SetActive(false); }, false},
        {"inactive object switched on", [](Tree& t) { t.off.SetActive(true); }, false},
        {"component disabled", [](Tree& t) { t.other.GetComponent<Mark>()->SetEnabled(false); }, false},
        {"a frame run", [](Tree& t) { t.scene.RunFrame(0.02f); }, false},
    };
    for (const Case& c : cases) {
        Tree t;
        const uint64_t hierarchy = t.scene.HierarchyVersion();
        const uint64_t structure = t.scene.StructureVersion();
        c.change(t);
        EXPECT_EQ(t.scene.HierarchyVersion() != hierarchy, c.hierarchy) << c.name;
        if (c.hierarchy) {
            EXPECT_NE(t.scene.StructureVersion(), structure) << c.name;
        }
    }
}
