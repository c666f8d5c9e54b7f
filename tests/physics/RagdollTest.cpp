/*
 * Tests how a ragdoll takes the bones of a character over from its animated body and gives them
 * back. The fixture builds a kinematic capsule character with a small bone hierarchy, and a stub
 * character notes each handover and switches the layer of the whole hierarchy. The tests run one
 * physics step, enable the ragdoll, step on and then compare bone positions, the stub's calls,
 * part and body counts or the hits of a ball. One test loads its ragdoll from JSON instead and
 * destroys the character while the ragdoll is active.
 */
#include "PhysicsTestSupport.h"

using namespace Dravik;
using namespace Dravik::test;

namespace {

bool Near(Vec3 a, Vec3 b, float eps) { return (a - b).Length() <= eps; }

// Stands in for the game's opponent: records the ragdoll's calls.
struct Runner : Component, RagdollCharacter {
    DRAVIK_COMPONENT(Runner)
public:
    std::vector<bool> calls;
    // Handed to the ragdoll as its starting velocity; at 3 along x the torso should drift 0.3 in
    // the first 0.1 s.
    Vec3 velocity{3, 0, 0};
    Vec3 CharacterVelocity() const override { return velocity; }
    // The flag has the opposite sense to Ragdoll::Enable: true means the animated character is in
    // charge, false means the ragdoll is. Ragdoll::Enable(true, ...) therefore arrives here as
    // false and moves the hierarchy to the "Ragdoll" layer.
    void HandleRagdollEnable(bool enable) override {
        calls.push_back(enable);
        // As the opponent does: its whole hierarchy changes layer.
        SetLayerRecursive(Object(), Object().GetScene().Layers().NameToLayer(enable ? "Enemy" : "Ragdoll"));
    }
    static void SetLayerRecursive(SceneObject& o, int layer) {
        o.SetLayer(layer);
        for (Transform* c : o.GetTransform().Children()) SetLayerRecursive(c->Object(), layer);
    }
};

} // namespace

class RagdollFixture : public PhysicsFixture {
protected:
    // A humanoid 1.8 tall with its origin at the feet, in the rig's naming.
    SceneObject& MakeCharacter(Vec3 at) {
        SceneObject& character = scene.CreateObject("Opponent");
        character.GetTransform().SetPosition(at);
        auto& body = character.AddComponent<RigidBody>();
        // Kinematic, so gravity does not pull the character's own object down; the first test
        // checks that it stays at the origin while the bones fall.
        body.SetKinematic(true);
        auto& capsule = character.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.3f);
        capsule.SetHeight(1.8f);
        // Half the height of 1.8, so the capsule reaches from the feet at 0 up to 1.8.
        capsule.SetCenter({0, 0.9f, 0});
        // This pointer and the one below are borrowed from the scene and refer to the latest
        // character; they must not be used once the component is destroyed.
        runner = &character.AddComponent<Runner>();
        ragdoll = &character.AddComponent<Ragdoll>();
        SceneObject& rig = scene.CreateObject("Rig", &character.GetTransform());
        SceneObject& torso = scene.CreateObject("Torso", &rig.GetTransform());
        torso.GetTransform().SetLocalPosition({0, 0.9f, 0});
        // Positions are relative to the torso, which sits at 0.9: the head at 0.75 ends up 1.65
        // above the feet, and the legs start at torso height.
        auto bone = [&](const char* name, Vec3 local) {
            scene.CreateObject(name, &torso.GetTransform()).GetTransform().SetLocalPosition(local);
        };
        bone("Head", {0, 0.75f, 0});
        bone("ArmL", {-0.25f, 0.65f, 0});
        bone("ArmR", {0.25f, 0.65f, 0});
        bone("LegL", {-0.12f, 0, 0});
        bone("LegR", {0.12f, 0, 0});
        return character;
    }
    Runner* runner = nullptr;
    Ragdoll* ragdoll = nullptr;
};

TEST_F(RagdollFixture, EnableTakesOverTheBonesAndDisableGivesThemBack) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    SceneObject& character = MakeCharacter({0, 0, 0});
    SceneObject& torso = *scene.FindByPath("Opponent/Rig/Torso");
    SceneObject& head = *scene.FindByPath("Opponent/Rig/Torso/Head");
    scene.RunPhysicsStep();
    EXPECT_EQ(runner->calls, std::vector<bool>({true})) << "the animated body is in charge from the start";
    EXPECT_FALSE(ragdoll->IsRagdolled());
    Vec3 headStart = head.GetTransform().Position();

    ragdoll->Enable(true, false);
    EXPECT_TRUE(ragdoll->IsRagdolled());
    EXPECT_EQ(runner->calls, std::vector<bool>({true, false}));
    // The torso plus the five bones hanging from it.
    EXPECT_EQ(ragdoll->PartCount(), 6u);
    EXPECT_EQ(character.Layer(), Layer("Ragdoll"));
    ragdoll->Enable(true, true); // already down: nothing happens
    EXPECT_EQ(runner->calls.size(), 2u);

    // The bodies start with the character's velocity.
    Vec3 torsoStart = torso.GetTransform().Position();
    Steps(5);
    // Five steps are 0.1 s, so a speed of 3 gives 0.3; the tolerance leaves room for the joints to
    // pull on the torso.
    EXPECT_NEAR(torso.GetTransform().Position().x - torsoStart.x, 3 * 0.1f, 0.05f);
    // The extra move lifts every part alike, whatever its mass.
    ragdoll->AddExtraMove({0, 8, 0});
    Steps(10);
    EXPECT_GT(head.GetTransform().Position().y, headStart.y + 0.5f);
    EXPECT_GT(torso.GetTransform().Position().y, torsoStart.y + 0.5f);
    // The head stays jointed to the torso.
    EXPECT_NEAR(Vec3::Distance(head.GetTransform().Position(), torso.GetTransform().Position()), 0.75f, 0.1f);
    // Three more seconds, enough to come down again from the lift.
    Steps(150);
    EXPECT_LT(torso.GetTransform().Position().y, 0.6f) << "the body fell down";
    EXPECT_GT(torso.GetTransform().Position().y, 0.0f) << "and lies on the floor";
    EXPECT_EQ(character.GetTransform().Position(), Vec3(0, 0, 0)) << "the character itself stays put";

    ragdoll->Enable(false, false);
    EXPECT_FALSE(ragdoll->IsRagdolled());
    EXPECT_EQ(runner->calls, std::vector<bool>({true, false, true}));
    EXPECT_EQ(ragdoll->PartCount(), 0u);
    // Taken after the ragdoll is switched off, so the exact comparison below fails on the
    // slightest later movement.
    Vec3 rest = torso.GetTransform().Position();
    ragdoll->AddExtraMove({0, 50, 0}); // not ragdolled: ignored
    Steps(10);
    EXPECT_EQ(torso.GetTransform().Position(), rest) << "physics no longer drives the bones";
}

TEST_F(RagdollFixture, RagdollBuiltFromAFileWithDesignerBonesAndDestroyedWhileDown) {
    SceneObject& character = MakeCharacter({0, 0, 0});
    // Removes the ragdoll that MakeCharacter added, so that only the loaded one drives the runner.
    // The fixture's ragdoll pointer is dead from here on; the test uses the loaded one instead.
    scene.DestroyImmediate(*ragdoll);
    // Two of the three names exist in the rig. "Tail" has no object, so the ragdoll should hold
    // three bone settings but build only two parts.
    Json file = Json::parse(R"({"objects": [{"name": "Settings", "components": [{"type": "Ragdoll",
        "bones": [{"name": "Torso", "length": 0.6, "radius": 0.25, "mass": 10, "alongPositiveY": true},
                  {"name": "LegL", "length": 0.9, "radius": 0.1, "joint": "Hinge", "hingeLow": -10, "hingeHigh": 90},
                  {"name": "Tail", "length": 0.5}]}]}]})");
    // Loaded below the character, which is what lets the ragdoll find the runner on a parent.
    LoadResult r = SceneFile::LoadJson(scene, file, "opponent.json", &character.GetTransform());
    ASSERT_TRUE(r) << r.error;
    // The loaded ragdoll sits on a child, so its rig is not a child of it: point it at one.
    Ragdoll* loaded = r.roots[0]->GetComponent<Ragdoll>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Bones().size(), 3u);
    EXPECT_EQ(loaded->Bones()[1].joint, RagdollJoint::Hinge);
    EXPECT_EQ(loaded->Character(), runner) << "found on a parent";
    scene.FindByPath("Opponent/Rig")->GetTransform().SetParent(&r.roots[0]->GetTransform());
    scene.RunPhysicsStep();
    loaded->Enable(true, false);
    EXPECT_EQ(loaded->PartCount(), 2u) << "the missing Tail is skipped";
    Steps(5);
    // A level restart tears the whole opponent down while it is a ragdoll.
    size_t before = World().BodyCount();
    // Destroys the character, its rig and the active ragdoll in one go. The steps after it run
    // physics without them, and the count of 0 shows that neither the part bodies nor the
    // character's own body stayed behind.
    scene.DestroyImmediate(character);
    Steps(2);
    EXPECT_LT(World().BodyCount(), before);
    EXPECT_EQ(World().BodyCount(), 0u);
}

TEST_F(RagdollFixture, ABallPassesThroughARagdollButHitsAStandingOpponent) {
    SceneObject& character = MakeCharacter({0, 0, 5});
    character.AddComponent<PhysicsProbe>();
    scene.RunPhysicsStep();
    // Fires a ball along z at chest height with gravity off, so it flies level. In 60 steps, or
    // 1.2 s, it could cover 12 units, well past the character at z 5. The hits are counted before
    // the ball is destroyed, because the probe goes with it.
    auto shoot = [&](const char* name) {
        SceneObject& ball = Ball(name, {0, 1.0f, 0}, 0.2f, Layer("Ball"));
        auto& body = *ball.GetComponent<RigidBody>();
        body.SetUseGravity(false);
        body.SetVelocity({0, 0, 10});
        auto& probe = ball.AddComponent<PhysicsProbe>();
        Steps(60);
        int hits = probe.Count("begin");
        scene.DestroyImmediate(ball);
        return hits;
    };
    EXPECT_EQ(shoot("First"), 1);
    ragdoll->Enable(true, false);
    EXPECT_EQ(shoot("Second"), 0);
}

TEST_F(RagdollFixture, BonesMovedWhileTheRagdollLiesStillArePutBackNextStep) {
    // Lying on the floor long enough, the parts rest and their poses stop changing;
    // whatever else moves a bone (or the rig above the bones) is still overruled by
    // physics on the next step.
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    MakeCharacter({0, 0, 0});
    SceneObject& rig = *scene.FindByPath("Opponent/Rig");
    SceneObject& torso = *scene.FindByPath("Opponent/Rig/Torso");
    SceneObject& head = *scene.FindByPath("Opponent/Rig/Torso/Head");
    scene.RunPhysicsStep();
    ragdoll->Enable(true, false);
    Steps(300);
    Vec3 headAt = head.GetTransform().Position();
    Quat headTurn = head.GetTransform().Rotation();
    Vec3 torsoAt = torso.GetTransform().Position();
    // Three more steps without any change in the head's position prove that it is at rest. This is
    // an ASSERT because the later checks compare against these poses.
    Steps(3);
    ASSERT_EQ(head.GetTransform().Position(), headAt) << "the body has come to rest";

    // Only the head is moved, so its parent keeps its pose and the restored values can be compared
    // exactly.
    head.GetTransform().SetLocalRotation(Quat::Euler(70, 0, 0));
    head.GetTransform().SetLocalPosition({0, 3, 0});
    scene.RunPhysicsStep();
    EXPECT_EQ(head.GetTransform().Position(), headAt);
    EXPECT_TRUE(head.GetTransform().Rotation() == headTurn);

    // Moves every bone up by 2 through the hierarchy without touching a bone itself. Putting them
    // back goes through a changed parent, which can round differently, hence the small tolerance
    // below.
    rig.GetTransform().SetLocalPosition({0, 2, 0});
    scene.RunPhysicsStep();
    EXPECT_TRUE(Near(torso.GetTransform().Position(), torsoAt, 1e-5f)) << torso.GetTransform().Position();
    EXPECT_TRUE(Near(head.GetTransform().Position(), headAt, 1e-5f)) << head.GetTransform().Position();
}
