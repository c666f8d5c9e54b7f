// Writing scene objects back to the file layout: the one form a designer's diff can rely
// on, and a file that reads back to exactly the objects that were written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/data/ComponentRegistry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/data/SceneWriter.h"

using namespace Dravik;
using OJson = nlohmann::ordered_json;

namespace {

// The fields cover a number, a whole number, a colour, references to an object and to a component,
// and one required reference. The order of the Add calls is the order in which the expected text
// lists the keys.
struct Sentry : Component {
    DRAVIK_COMPONENT(Sentry)
public:
    float speed = 1;
    int lives = 3;
    Color shirt;
    Ref<SceneObject> target;
    Ref<Sentry> buddy;
    Ref<SceneObject> gate; // required
    static void Describe(Fields<Sentry>& f) {
        f.Add("speed", &Sentry::speed).Add("lives", &Sentry::lives).Add("shirt", &Sentry::shirt);
        f.Add("target", &Sentry::target).Add("buddy", &Sentry::buddy).Add("gate", &Sentry::gate, Required());
    }
};

// Sits only on the Rig that kit.json brings in, so a "Lamp" in written text would mean template
// content had leaked into the level.
struct Lamp : Component {
    DRAVIK_COMPONENT(Lamp)
public:
    float glow = 0.5f;
    static void Describe(Fields<Lamp>& f) { f.Add("glow", &Lamp::glow); }
};

class SceneWriterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The level names its components by type string, so both types are registered before any
        // test loads one.
        ComponentRegistry::Instance().Register<Sentry>();
        ComponentRegistry::Instance().Register<Lamp>();
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        root = std::filesystem::temp_directory_path() / ("dravik_writer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        Resources::SetRoot(root);
        // What a "template" key copies in: never written back as objects.
        std::ofstream(root / "kit.json") << R"({"objects": [{"name": "Rig", "components": [{"type": "Lamp"}]}]})";
        // Keeper's "layer": "Enemy" is given by name, so the scene has to know that name before
        // the level is loaded.
        scene.Layers().SetName(3, "Enemy");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. A failed
    // load is therefore reported here and the test carries on with whatever roots it got.
    std::vector<const SceneObject*> Load(Scene& into, const std::string& text) {
        LoadResult r = SceneFile::LoadJson(into, Json::parse(text), "level.json");
        EXPECT_TRUE(r) << r.error;
        return {r.roots.begin(), r.roots.end()};
    }
    std::filesystem::path root;
    Scene scene;
};

// Keys in any order, defaults spelt out, numbers as a person types them.
const char* kLevel = R"({"objects": [{"name": "Level", "children": [
    {"components": [{"lives": 3, "type": "Sentry", "gate": "Level/Goal", "speed": 0.3, "shirt": "#FF8000",
                     "buddy": "Level/Keeper", "target": "Level/Keeper/Rig"}],
     "rotation": [0, -90, 0], "name": "Post", "position": [0.3, 0, -9], "scale": [1, 1, 1], "active": true},
    {"name": "Keeper", "layer": "Enemy", "template": "kit.json", "rotation": [0, 180, 0],
     "components": [{"type": "Sentry", "gate": "Level/Goal", "enabled": false}],
     "children": [{"name": "Extra", "position": [0, 0.1, 0]}]},
    {"name": "Goal", "tag": "Finish", "active": false, "rotation": [0, 45, 0]}]}]})";

} // namespace

// Writes the loosely typed level, compares it with one exact form, then loads that form into a
// second scene and writes it again. The second text must equal the first, so saving an unchanged
// level gives no diff.
TEST_F(SceneWriterFixture, WritesOneStableFormThatReadsBackToTheSameObjects) {
    const std::vector<const SceneObject*> roots = Load(scene, kLevel);
    SceneWriteResult w = SceneWriter::Write(roots);
    ASSERT_TRUE(w) << w.error;
    // Post's lives of 3, its scale of 1 and its active flag equal the defaults and drop out, while
    // speed 0.3 stays because the default is 1. Speed must come out as 0.3: the float widened to a
    // double would print as 0.30000001192092896.
    const OJson expected = OJson::parse(R"({"objects": [{"name": "Level", "children": [
        {"name": "Post", "position": [0.3, 0.0, -9.0], "rotation": [0.0, -90.0, 0.0],
         "components": [{"type": "Sentry", "speed": 0.3, "shirt": "#FF8000", "target": "Level/Keeper/Rig",
                         "buddy": "Level/Keeper", "gate": "Level/Goal"}]},
        {"name": "Keeper", "layer": "Enemy", "rotation": [0.0, 180.0, 0.0], "template": "kit.json",
         "components": [{"type": "Sentry", "enabled": false, "gate": "Level/Goal"}],
         "children": [{"name": "Extra", "position": [0.0, 0.1, 0.0]}]},
        {"name": "Goal", "tag": "Finish", "active": false, "rotation": [0.0, 45.0, 0.0]}]}]})");
    // Comparing the dumped text makes key order and number spelling count. Post's position is
    // typed with a plain 0 and must come back as 0.0, two numbers that compare equal as JSON
    // values but differ as text.
    EXPECT_EQ(w.file.dump(), expected.dump()) << "key order, left-out defaults, short numbers, no template copies";
    const std::string text = SceneWriter::Text(w.file);
    EXPECT_EQ(text.back(), '\n');

    // Read back: the same bytes again, and the same transforms to the last bit.
    Scene again;
    // SetUp named the layer on the first scene only; the fresh one needs the same table to read
    // "Enemy".
    again.Layers() = scene.Layers();
    const std::vector<const SceneObject*> reread = Load(again, text);
    SceneWriteResult w2 = SceneWriter::Write(reread);
    ASSERT_TRUE(w2) << w2.error;
    EXPECT_EQ(SceneWriter::Text(w2.file), text);
    for (const char* path : {"Level/Post", "Level/Keeper", "Level/Goal", "Level/Keeper/Extra"}) {
        const Transform& a = scene.FindByPath(path)->GetTransform();
        const Transform& b = again.FindByPath(path)->GetTransform();
        const Quat qa = a.LocalRotation(), qb = b.LocalRotation();
        const Vec3 pa = a.LocalPosition(), pb = b.LocalPosition();
        // Rotations are degrees in the file and quaternions in memory, so a careless conversion
        // could lose the last bits. Comparing bytes also tells 0 from -0, which == does not.
        EXPECT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0) << path;
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << path;
    }
    auto* post = again.FindByPath("Level/Post")->GetComponent<Sentry>();
    // "Level/Keeper" names an object, but a Ref to a component must come back as the Sentry on
    // that object.
    EXPECT_EQ(post->buddy.Get(), again.FindByPath("Level/Keeper")->GetComponent<Sentry>());
    EXPECT_EQ(post->target.Get(), again.FindByPath("Level/Keeper/Rig"));
    EXPECT_EQ(post->speed, 0.3f);
}

// Two additions must stay out of the file, a Clone and a visitor, while an object made by
// SceneFile::Copy must go in. References to the two left out must vanish with them.
TEST_F(SceneWriterFixture, LeavesOutWhatWasMadeWhileRunningAndWhatBelongsElsewhere) {
    const std::vector<const SceneObject*> roots = Load(scene, kLevel);
    SceneObject* level = scene.FindByPath("Level");
    SceneObject* post = scene.FindByPath("Level/Post");
    // A pooled copy made while running, and an object of another file parked here.
    SceneObject* pooled = SceneFile::Clone(*scene.FindByPath("Level/Goal"), &level->GetTransform());
    ASSERT_NE(pooled, nullptr);
    SceneObject& visitor = scene.CreateObject("Ball", &post->GetTransform());
    // Both references replaced here are optional. The required gate keeps pointing at Goal, which
    // is written, so the write can still succeed.
    post->GetComponent<Sentry>()->target = pooled;
    scene.FindByPath("Level/Keeper")->GetComponent<Sentry>()->target = &visitor;
    // An editor's duplicate is written like its original.
    LoadResult dup = SceneFile::Copy({scene.FindByPath("Level/Keeper")}, scene, &level->GetTransform());
    ASSERT_TRUE(dup);
    // The new name gives the duplicate its own path, Level/Keeper 2, so it can be told from the
    // Keeper it was copied from.
    dup.roots.front()->SetName("Keeper 2");

    SceneWriteOptions options;
    // Only the visitor is named here, by address. The pooled copy gets no such help, so its
    // absence below is the writer's own doing.
    options.leaveOut = [&](const SceneObject& o) { return &o == &visitor; };
    SceneWriteResult w = SceneWriter::Write(roots, options);
    ASSERT_TRUE(w) << w.error;
    const OJson& kids = w.file["objects"][0]["children"];
    // Post, Keeper, Goal and Keeper 2 make four; a written pooled copy would make five. The count
    // is asserted because kids is const, and indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(kids.size(), 4u) << kids.dump();
    EXPECT_EQ(kids[3]["name"], "Keeper 2");
    EXPECT_EQ(kids[3]["template"], "kit.json");
    ASSERT_EQ(kids[3]["children"].size(), 1u) << "no copy of the template's Rig";
    EXPECT_EQ(kids[3]["children"][0]["name"], "Extra");
    EXPECT_FALSE(kids[0].contains("children")) << "the visitor is not written";
    // Post's target was Level/Keeper/Rig in the file. The key must be gone altogether, not hold
    // the old path or an empty one.
    EXPECT_FALSE(kids[0]["components"][0].contains("target")) << "a reference to a pooled copy is left out";
    EXPECT_FALSE(kids[1]["components"][0].contains("target")) << "a reference outside the file is left out";
}

// The copy is changed in two ways, as a running game would and as a designer would, and only the
// second may reach the file. The option decides, component by component, whether fields come from
// the origin or from the live object.
TEST_F(SceneWriterFixture, ACopyOfATemplateIsWrittenAsItsFileGaveItPlusTheEdits) {
    // Saved under the resource root, so both "level.json" and the "kit.json" it refers to are
    // found by their short names.
    std::ofstream(root / "level.json") << kLevel;
    std::string error;
    std::shared_ptr<Template> level = Template::LoadAsset("level.json", error);
    ASSERT_TRUE(level) << error;
    LoadResult built = level->Instantiate(scene, nullptr);
    ASSERT_TRUE(built) << built.error;
    const SceneObject* copy = built.roots.front();
    // What the game's components do to a copy when it is created...
    scene.FindByPath("Level/Goal")->SetActive(true);
    scene.FindByPath("Level/Keeper/Rig")->GetComponent<Lamp>()->glow = 2; // (template-made: never written)
    Sentry* post = scene.FindByPath("Level/Post")->GetComponent<Sentry>();
    post->speed = 9;
    // ...and what a designer does.
    scene.FindByPath("Level/Post")->GetTransform().SetLocalPosition({1, 0, -9});
    scene.FindByPath("Level/Keeper")->GetComponent<Sentry>()->lives = 5;

    SceneWriteOptions options;
    // Chosen for Post's Sentry alone: its speed of 9 gives way to the file's 0.3, while Keeper's
    // Sentry, for which this returns false, keeps its edited lives of 5.
    options.fieldsFromOrigin = [post](const Component& c) { return &c == post; };
    SceneWriteResult w = SceneWriter::Write({copy}, options);
    ASSERT_TRUE(w) << w.error;
    const OJson& kids = w.file["objects"][0]["children"];
    // Goal is active in the scene by now, yet false is written. The option speaks only of
    // component fields, so the active flag follows the origin without being asked.
    EXPECT_EQ(kids[2]["active"], false) << "the flag its file gave";
    // The position, unlike the flag, is taken from the live object: x was 0.3 in the file and the
    // designer's edit made it 1.
    EXPECT_EQ(kids[0]["position"][0], 1.0);
    EXPECT_EQ(kids[0]["components"][0]["speed"], 0.3) << "fields from the origin";
    EXPECT_EQ(kids[0]["components"][0]["buddy"], "Level/Keeper") << "its references point into the copy";
    // 5 differs from the default of 3, so the key appears although the level file gave Keeper no
    // lives at all.
    EXPECT_EQ(kids[1]["components"][0]["lives"], 5) << "fields kept as they are now";
}

// References are written as paths, and two siblings named Goal share one path. Writing it would
// quietly turn a gate set to the twin into a gate set to the first Goal, so the whole write must
// fail instead.
TEST_F(SceneWriterFixture, RefusesAReferenceThatWouldReadBackAsAnotherObject) {
    const std::vector<const SceneObject*> roots = Load(scene, kLevel);
    SceneObject* level = scene.FindByPath("Level");
    SceneObject& twin = scene.CreateObject("Goal", &level->GetTransform()); // same path as the first Goal
    scene.FindByPath("Level/Post")->GetComponent<Sentry>()->gate = &twin;
    SceneWriteResult w = SceneWriter::Write(roots);
    EXPECT_FALSE(w);
    // The message has to name the ambiguous path, so that a designer can find the objects to
    // rename, and the next check keeps it to a single line.
    EXPECT_NE(w.error.find("Level/Goal"), std::string::npos) << w.error;
    EXPECT_EQ(w.error.find('\n'), std::string::npos) << w.error;
}
