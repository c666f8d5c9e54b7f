/*
 * Loads character templates into a scene, steps it frame by frame and reads back the bone
 * rotations that the AnimationPlayer on each Rig object writes. The fixture resets the clock and
 * registers the component types first, because templates refer to components by name. One test
 * checks the layout before any frame has run, one the motion of the clips, and one compares copies
 * of a level with a character read straight from its file. The last test needs no scene: it loads
 * the clip files themselves and checks the error raised for a malformed one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/AnimationPlayer.h"
#include "platform/anim/Register.h"
#include "platform/core/Time.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// Stand-in for the renderer's mesh component: the same name and fields, so the rig
// templates load without the renderer.
struct MeshRenderer : Component {
    DRAVIK_COMPONENT(MeshRenderer)
public:
    std::string mesh;
    Color color;
    bool lit = true;
    float emissive = 0;
    bool transparent = false;
    bool blobShadow = false;
    int sortingOrder = 0;
    static void Describe(Fields<MeshRenderer>& f) {
        f.Add("mesh", &MeshRenderer::mesh).Add("color", &MeshRenderer::color).Add("lit", &MeshRenderer::lit);
        f.Add("emissive", &MeshRenderer::emissive).Add("transparent", &MeshRenderer::transparent);
        f.Add("blobShadow", &MeshRenderer::blobShadow).Add("sortingOrder", &MeshRenderer::sortingOrder);
    }
};

class RigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is shared by all tests in the process, so without this reset a test would
        // start from the time left by the one before it.
        Time() = EngineTime{};
        RegisterAnimComponents();
        if (!ComponentRegistry::Instance().Find("MeshRenderer")) ComponentRegistry::Instance().Register<MeshRenderer>();
    }
    // Wraps the template in a one-object scene and returns that object. A failed load is recorded
    // as a test failure and gives null, so callers assert on the result before using it.
    SceneObject* LoadCharacter(const char* templatePath) {
        Json file = {{"objects", {{{"name", "Character"}, {"position", {3, 0, 5}}, {"template", templatePath}}}}};
        LoadResult r = SceneFile::LoadJson(scene, file, "test scene");
        EXPECT_TRUE(r.ok) << r.error;
        return r.ok ? r.roots.front() : nullptr;
    }
    Scene scene;
};

// Torso must stay first: the layout test looks up entries 1 to 5 as children of Torso, and the
// other tests treat Torso apart because it is the parent of the rest.
const char* const kBones[] = {"Torso", "Head", "ArmL", "ArmR", "LegL", "LegR"};

} // namespace

TEST_F(RigFixture, BothTemplatesHaveTheSharedRigAndDifferentColours) {
    Color shirts[2];
    int n = 0;
    for (const char* path : {"characters/player.json", "characters/enemy.json"}) {
        SCOPED_TRACE(path);
        SceneObject* c = LoadCharacter(path);
        ASSERT_NE(c, nullptr);
        SceneObject* rig = c->FindChild("Rig");
        ASSERT_NE(rig, nullptr);
        SceneObject* torso = rig->FindChild("Torso");
        ASSERT_NE(torso, nullptr);
        EXPECT_NEAR(torso->GetTransform().LocalPosition().y, 0.9f, 0.05f) << "hips above the feet";
        for (int b = 1; b < 6; ++b) EXPECT_NE(torso->FindChild(kBones[b]), nullptr) << kBones[b];

        // Feet reach the ground: the lowest mesh bottom is near y = 0 (world, character at y 0).
        float lowest = 10;
        std::vector<MeshRenderer*> meshes;
        c->GetComponentsInChildren(meshes);
        for (MeshRenderer* m : meshes) {
            Transform& t = m->GetTransform();
            // Distance from a mesh's centre to its bottom. Capsules and cylinders count as two
            // units tall at scale 1 and other meshes as one, so a world scale y of 0.4 gives 0.4
            // for a capsule but 0.2 for a cube.
            float half = m->mesh == "Capsule" || m->mesh == "Cylinder" ? t.LossyScale().y : t.LossyScale().y * 0.5f;
            lowest = std::min(lowest, t.Position().y - half);
        }
        EXPECT_NEAR(lowest, 0.0f, 0.04f);
        shirts[n++] = torso->FindChild("TorsoMesh")->GetComponent<MeshRenderer>()->color;
        EXPECT_TRUE(torso->FindChild("TorsoMesh")->GetComponent<MeshRenderer>()->blobShadow);
    }
    EXPECT_FALSE(shirts[0] == shirts[1]) << "team-mates and opponents must differ";
}

TEST_F(RigFixture, EveryClipMovesTheRigAndStaysFinite) {
    SceneObject* c = LoadCharacter("characters/player.json");
    ASSERT_NE(c, nullptr);
    auto* player = c->FindChild("Rig")->GetComponent<AnimationPlayer>();
    ASSERT_NE(player, nullptr);
    // Nothing has called Play yet; one frame is enough for the player to have started its default
    // clip.
    scene.RunFrame(0.02f);
    EXPECT_EQ(player->CurrentClipName(), "idle") << "the default clip plays when enabled";
    Transform& legL = c->FindChild("Rig")->FindChild("Torso")->FindChild("LegL")->GetTransform();
    for (const char* clip : {"idle", "run", "kick", "wait", "celebrate"}) {
        SCOPED_TRACE(clip);
        // Each clip fades in over the one before, so about the first 12 of the 100 frames (0.2 s
        // at 60 a second) are blends, and the finiteness check covers those too.
        ASSERT_TRUE(player->CrossFade(clip, 0.2f));
        // Both seeds lie far outside the -1 to 1 that the measured value can take, so the first
        // frame replaces them.
        float minAngle = 1e9f, maxAngle = -1e9f;
        for (int i = 0; i < 100; ++i) {
            scene.RunFrame(1 / 60.0f);
            for (const char* bone : kBones) {
                Transform* t = bone == std::string("Torso") ? &c->FindChild("Rig")->FindChild("Torso")->GetTransform()
                                                            : &c->FindChild("Rig")->FindChild("Torso")->FindChild(bone)->GetTransform();
                Quat q = t->LocalRotation();
                ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.w)) << bone;
            }
            // Not an angle in degrees but the z part of the leg's downward unit vector, in effect
            // a sine: a leg swung 30 degrees gives 0.5. An even stride must therefore pass 30
            // degrees each way to spread over more than 1.0.
            float a = (legL.LocalRotation() * Vec3(0, -1, 0)).z; // foot ahead (+) or behind (-)
            minAngle = std::min(minAngle, a);
            maxAngle = std::max(maxAngle, a);
        }
        if (clip == std::string("run")) {
            EXPECT_GT(maxAngle - minAngle, 1.0f) << "legs stride forward and back";
        }
    }
}

// A character read from its file finds its bones by name, clip by clip; copies of a
// level holding it take what the level's never-run original found. Same clips and
// times give the same pose, bit for bit, each copy on its own bones. A copy of a copy
// whose rig was changed meanwhile no longer reads like the original and searches again.
TEST_F(RigFixture, CopiesOfALevelPoseTheirOwnBonesAsACharacterReadFromItsFileDoes) {
    SceneObject* read = LoadCharacter("characters/enemy.json");
    ASSERT_NE(read, nullptr);
    auto level = Template::FromJson(
        "test level", Json{{"objects", {{{"name", "Character"}, {"position", {3, 0, 5}}, {"template", "characters/enemy.json"}}}}});
    LoadResult a = level->Instantiate(scene, nullptr);
    LoadResult b = level->Instantiate(scene, nullptr);
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    SceneObject* copyA = a.roots.front();
    SceneObject* copyB = b.roots.front();
    ASSERT_NE(copyA->FindChild("Rig")->Origin(), nullptr) << "copies of a level know their original";
    auto bone = [](SceneObject* character, const char* name) -> Transform& {
        SceneObject* torso = character->FindChild("Rig")->FindChild("Torso");
        return name == std::string("Torso") ? torso->GetTransform() : torso->FindChild(name)->GetTransform();
    };
    // The reference is taken before the rename because bone() searches by name and could not find
    // this leg as LegL afterwards.
    Transform& renamed = bone(copyA, "LegL");
    renamed.Object().SetName("LegL before");
    // Cloning after the rename gives the clone a leg called "LegL before", which the clip's LegL
    // track must not move.
    SceneObject* clone = SceneFile::Clone(*copyA, nullptr);
    ASSERT_NE(clone, nullptr);
    // Kept by value before any frame runs, so it still holds the unposed rotation when the leg is
    // checked at the end.
    const Quat cloneLegRest = clone->FindChild("Rig")->FindChild("Torso")->FindChild("LegL before")->GetTransform().LocalRotation();
    auto playerOf = [](SceneObject* character) { return character->FindChild("Rig")->GetComponent<AnimationPlayer>(); };
    // All three start the clip before the next frame, so they stay at the same clip time and their
    // poses can be compared exactly.
    for (SceneObject* c : {read, copyA, clone}) ASSERT_TRUE(playerOf(c)->Play("run"));
    ASSERT_TRUE(playerOf(copyB)->Play("kick"));
    for (int i = 0; i < 30; ++i) scene.RunFrame(1 / 60.0f);

    // Compares exact components with no tolerance; even q and -q, which are the same rotation,
    // would count as different.
    auto same = [](const Quat& p, const Quat& q) { return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w; };
    // One differing bone is enough, since a kick and a run may hold some bones alike.
    bool kickDiffers = false;
    for (const char* name : kBones) {
        SCOPED_TRACE(name);
        const Quat want = bone(read, name).LocalRotation();
        const Transform& mineA = name == std::string("LegL") ? renamed : bone(copyA, name);
        EXPECT_TRUE(same(mineA.LocalRotation(), want)) << "a copy poses as the character read from its file";
        kickDiffers = kickDiffers || !same(bone(copyB, name).LocalRotation(), want);
        // The clone has no bone called LegL to look up; its renamed leg is checked after the loop
        // against its rest rotation.
        if (name == std::string("LegL")) continue;
        EXPECT_TRUE(same(bone(clone, name).LocalRotation(), want)) << "the clone's other bones are found as before";
    }
    EXPECT_TRUE(kickDiffers) << "each copy plays its own clip on its own bones";
    const Transform& cloneLeg = clone->FindChild("Rig")->FindChild("Torso")->FindChild("LegL before")->GetTransform();
    EXPECT_TRUE(same(cloneLeg.LocalRotation(), cloneLegRest)) << "a bone of another name is not the clip's LegL";
}

TEST(AnimationClipFiles, AllShippedClipsLoadAndBadOnesSayWhere) {
    for (const char* name : {"idle", "run", "kick", "wait", "celebrate"}) {
        std::string error;
        // LoadAsset reports failure through an empty result and the error text, whereas FromJson
        // below throws DataError.
        auto clip = AnimationClip::LoadAsset(std::string("anims/") + name + ".json", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Name(), name);
        // Of the five clips only the kick plays once; the others must loop.
        EXPECT_EQ(clip->Loops(), std::string(name) != "kick");
        EXPECT_GE(clip->Tracks().size(), 5u) << name;
    }
    try {
        // The key at time 0 holds two numbers, which is not a valid rotation. The message must
        // give both the file and the path down to key index 0.
        AnimationClip::FromJson(Json::parse(R"({"duration": 1, "bones": {"LegL": {"rotation": [[0, [1, 2]]]}}})"), "anims/bad.json");
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("anims/bad.json"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("bones.LegL.rotation[0]"), std::string::npos) << e.what();
    }
}
