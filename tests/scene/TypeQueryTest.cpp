// Queries by component type answer from lists the scene keeps per type: after any change
// they must give what a walk of the whole tree with a cast per component gives (its kind
// or a derived one, on an active object, not destroyed, in creation order), for a base
// kind, a derived kind and an interface that components carry beside their base.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

struct Tagged {
    virtual ~Tagged() = default;
};
struct Body : Component {
    DRAVIK_COMPONENT(Body)
};
struct Runner : Body, Tagged {
    DRAVIK_COMPONENT(Runner)
};
struct Lamp : Component, Tagged {
    DRAVIK_COMPONENT(Lamp)
};

template <class T>
void Walk(const Transform& t, std::vector<std::pair<uint64_t, T*>>& found) {
    const SceneObject& o = t.Object();
    if (o.Destroyed() || !o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components())
        if (auto* hit = dynamic_cast<T*>(c.get()); hit && !c->Expired()) found.push_back({c->CreationOrder(), hit});
    for (const Transform* child : t.Children()) Walk(*child, found);
}

template <class T>
std::vector<T*> ByWalking(const Scene& scene) {
    std::vector<std::pair<uint64_t, T*>> found;
    for (const Transform* root : scene.RootTransforms()) Walk(*root, found);
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<T*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

struct Tree {
    Scene scene;
    SceneObject& team = scene.CreateObject("team");
    SceneObject& runner = scene.CreateObject("runner", &team.GetTransform());
    SceneObject& lamp = scene.CreateObject("lamp");
    SceneObject& off = scene.CreateObject("off");
    Tree() {
        team.AddComponent<Body>();
        runner.AddComponent<Runner>();
        lamp.AddComponent<Lamp>();
        off.AddComponent<Runner>();
        off.SetActive(false);
        scene.RunFrame(0.02f);
    }
};

void ExpectSameAsWalking(const Scene& scene, const char* name) {
    EXPECT_EQ(scene.FindAll<Body>(), ByWalking<Body>(scene)) << name;
    EXPECT_EQ(scene.FindAll<Runner>(), ByWalking<Runner>(scene)) << name;
    EXPECT_EQ(scene.FindAll<Tagged>(), ByWalking<Tagged>(scene)) << name;
    const auto first = ByWalking<Runner>(scene);
    EXPECT_EQ(scene.FindFirst<Runner>(), first.empty() ? nullptr : first.front()) << name;
}

} // namespace

TEST(TypeQuery, AnswersAsAWalkOfTheTreeAfterEveryChange) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"a derived one added", [](Tree& t) { t.lamp.AddComponent<Runner>(); }},
        {"an interface carrier added", [](Tree& t) { t.team.AddComponent<Lamp>(); }},
        {"an object made with one", [](Tree& t) { t.scene.CreateObject("new", &t.runner.GetTransform()).AddComponent<Body>(); }},
        {"destroyed now", [](Tree& t) { t.scene.DestroyImmediate(*t.runner.GetComponent<Runner>()); }},
        {"destroyed at the frame's end, before and after",
         [](Tree& t) {
             t.scene.Destroy(*t.lamp.GetComponent<Lamp>());
             ExpectSameAsWalking(t.scene, "pending");
             t.scene.RunFrame(0.02f);
         }},
        {"a parent destroyed", [](Tree& t) { t.scene.DestroyImmediate(t.team); }},
        {"a parent switched off", [](Tree& t) { t.team.SetActive(false); }},
        {"an inactive one switched on", [](Tree& t) { t.off.SetActive(true); }},
        {"moved under an inactive parent", [](Tree& t) { t.lamp.GetTransform().SetParent(&t.off.GetTransform()); }},
        {"everything cleared, then one made", [](Tree& t) {
             t.scene.Clear();
             t.scene.CreateObject("again").AddComponent<Runner>();
         }},
    };
    for (const Case& c : cases) {
        {
            Tree asked; // kinds asked for before the change: their lists follow it
            ExpectSameAsWalking(asked.scene, "before");
            c.change(asked);
            ExpectSameAsWalking(asked.scene, c.name);
        }
        {
            Tree fresh; // first asked after it
            c.change(fresh);
            ExpectSameAsWalking(fresh.scene, c.name);
        }
    }
}
