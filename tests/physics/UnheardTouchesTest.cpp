// Touches that push nothing (a kinematic character on the floor, a trigger it carries
// against the walls, two kinematic characters) cost Bullet nothing while nobody hears
// of them, and are found as soon as someone does.
#include "PhysicsTestSupport.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

struct HearsTriggers : Component {
    DRAVIK_COMPONENT(HearsTriggers)
public:
    int enters = 0;
    void OnTriggerEnter(const TriggerContact&) override { ++enters; }
};

// Inherits its parent's hook: still a listener.
struct HearsTriggersToo : HearsTriggers {
    DRAVIK_COMPONENT(HearsTriggersToo)
};

struct HearsContacts : Component {
    DRAVIK_COMPONENT(HearsContacts)
public:
    int begins = 0;
    void OnContactEnd(const Contact&) override {}
    void OnContactBegin(const Contact&) override { ++begins; }
};

// Handles contacts in a private section: still a listener.
class HearsContactsPrivately : public Component {
    DRAVIK_COMPONENT(HearsContactsPrivately)
    void OnContactStay(const Contact&) override {}
};

// Every default hook, nothing handled.
struct HearsNothing : Component {
    DRAVIK_COMPONENT(HearsNothing)
};

enum class Kind { KinematicOnFloor, CarriedTrigger, TwoKinematic, DynamicOnFloor };
enum class Listener { None, Silent, Contacts, PrivateContacts, Triggers, InheritedTriggers };

struct Scenery {
    SceneObject* mover = nullptr;  // the body that moves, or carries the trigger
    SceneObject* touched = nullptr; // what it touches
    SceneObject* carried = nullptr; // the trigger on the mover (CarriedTrigger)
};

} // namespace

class UnheardTouches : public PhysicsFixture {
protected:
    Scenery Build(Kind kind) {
        Scenery s;
        s.touched = &Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
        s.mover = &scene.CreateObject("Mover");
        // Clear of the floor, but for the touch under test.
        const float height = kind == Kind::CarriedTrigger ? 2.0f : kind == Kind::TwoKinematic ? 3.0f : 0.5f;
        s.mover->GetTransform().SetPosition({0, height, 0});
        s.mover->AddComponent<BoxCollider>();
        auto& body = s.mover->AddComponent<RigidBody>();
        body.SetKinematic(kind != Kind::DynamicOnFloor);
        if (kind == Kind::CarriedTrigger) {
            s.carried = &scene.CreateObject("Reach", &s.mover->GetTransform());
            s.carried->AddComponent<SphereCollider>().SetRadius(2.2f);
            s.carried->GetComponent<SphereCollider>()->SetTrigger(true);
        }
        if (kind == Kind::TwoKinematic) {
            s.touched = &scene.CreateObject("Mate");
            s.touched->GetTransform().SetPosition({0.9f, height, 0});
            s.touched->AddComponent<BoxCollider>();
            s.touched->AddComponent<RigidBody>().SetKinematic(true);
        }
        return s;
    }
    static void Add(SceneObject& on, Listener l) {
        switch (l) {
        case Listener::None: break;
        case Listener::Silent: on.AddComponent<HearsNothing>(); break;
        case Listener::Contacts: on.AddComponent<HearsContacts>(); break;
        case Listener::PrivateContacts: on.AddComponent<HearsContactsPrivately>(); break;
        case Listener::Triggers: on.AddComponent<HearsTriggers>(); break;
        case Listener::InheritedTriggers: on.AddComponent<HearsTriggersToo>(); break;
        }
    }
};

TEST_F(UnheardTouches, BulletPairsATouchThatPushesNothingOnlyWhenSomeoneHearsIt) {
    struct Case {
        const char* name;
        Kind kind;
        Listener onMover, onTouched;
        bool paired;
    };
    const Case cases[] = {
        {"kinematic on the floor, nobody listens", Kind::KinematicOnFloor, Listener::None, Listener::None, false},
        {"kinematic on the floor, only silent components", Kind::KinematicOnFloor, Listener::Silent, Listener::Silent, false},
        {"kinematic on the floor, trigger listeners only", Kind::KinematicOnFloor, Listener::Triggers, Listener::None, false},
        {"kinematic on the floor, the floor hears contacts", Kind::KinematicOnFloor, Listener::None, Listener::Contacts, true},
        {"kinematic on the floor, the mover hears contacts", Kind::KinematicOnFloor, Listener::Contacts, Listener::None, true},
        {"kinematic on the floor, a hook handled in private", Kind::KinematicOnFloor, Listener::PrivateContacts, Listener::None, true},
        {"carried trigger on the floor, nobody listens", Kind::CarriedTrigger, Listener::Silent, Listener::None, false},
        {"carried trigger on the floor, contact listeners only", Kind::CarriedTrigger, Listener::Contacts, Listener::Contacts, false},
        {"carried trigger on the floor, its carrier hears triggers", Kind::CarriedTrigger, Listener::Triggers, Listener::None, true},
        {"carried trigger on the floor, an inherited hook", Kind::CarriedTrigger, Listener::InheritedTriggers, Listener::None, true},
        {"carried trigger on the floor, the floor hears triggers", Kind::CarriedTrigger, Listener::None, Listener::Triggers, true},
        {"two kinematic bodies, nobody listens", Kind::TwoKinematic, Listener::None, Listener::None, false},
        {"two kinematic bodies, one hears contacts", Kind::TwoKinematic, Listener::None, Listener::Contacts, true},
        {"dynamic on the floor, nobody listens: it still lands", Kind::DynamicOnFloor, Listener::None, Listener::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear();
        Scenery s = Build(c.kind);
        Add(*s.mover, c.onMover);
        Add(*s.touched, c.onTouched);
        Steps(5);
        EXPECT_EQ(World().TouchingPairCount(), c.paired ? 1u : 0u);
        EXPECT_EQ(World().BroadphasePairCount(), c.paired ? 1u : 0u);
    }
}

TEST_F(UnheardTouches, AListenerArrivingOrLeavingMidTouchIsHeardFromTheNextStep) {
    // A kinematic character stands on the floor with nobody listening; then the floor
    // gets a listener while they touch, which hears the touch begin on the next step,
    // as it would have had it been there all along. When it goes, the pair goes too.
    Scenery s = Build(Kind::KinematicOnFloor);
    Steps(5);
    ASSERT_EQ(World().BroadphasePairCount(), 0u);
    auto& floorHears = s.touched->AddComponent<HearsContacts>();
    Steps(1);
    EXPECT_EQ(floorHears.begins, 1);
    EXPECT_EQ(World().TouchingPairCount(), 1u);
    Steps(3);
    EXPECT_EQ(floorHears.begins, 1) << "one touch, one begin";

    scene.DestroyImmediate(floorHears);
    Steps(2);
    EXPECT_EQ(World().BroadphasePairCount(), 0u);
    EXPECT_EQ(World().TouchingPairCount(), 0u);

    // A trigger carried by the character: its carrier starts listening mid-touch.
    scene.Clear();
    s = Build(Kind::CarriedTrigger);
    Steps(5);
    ASSERT_EQ(World().BroadphasePairCount(), 0u);
    auto& carrierHears = s.mover->AddComponent<HearsTriggers>();
    Steps(1);
    EXPECT_EQ(carrierHears.enters, 1);
}
