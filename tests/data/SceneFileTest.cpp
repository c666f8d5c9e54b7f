/*
 * Checks the scene file loader and the resource layer beneath it against real files. The fixture
 * registers three small component types and points the resource root at a scratch folder; a test
 * then writes JSON there, loads, copies or saves it, and looks the objects up by path to inspect
 * their fields. Three concerns recur: references must land on the right object after a load or a
 * copy, a refused file must leave nothing in the scene, and paths must stay inside the data
 * folder. The component types describe their own fields, so their defaults and requirements are
 * part of what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/core/Log.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"

using namespace Dravik;

namespace {

// The values leave a gap on purpose of the test data: "mood": 3 in a file must mean the value 3,
// since Angry is only the second name in the list and a reader going by position would not find
// it.
enum class Mood { Calm = 0, Angry = 3 };

// A plain record, not a component: it exists only as an element of Guard's route. Errors inside it
// are reported with the index and the inner name, as in "route[0].at".
struct Waypoint {
    Vec3 at;
    float wait = 0;
    static void Describe(Fields<Waypoint>& f) { f.Add("at", &Waypoint::at).Add("wait", &Waypoint::wait); }
};

// Covers the field kinds the loader reads, from plain numbers to references and assets. kLevel
// gives the keeper values that differ from the defaults below (speed 4.5 against 1, lives 2
// against 3), so a field that was silently skipped fails its check.
struct Guard : Component {
    DRAVIK_COMPONENT(Guard)
public:
    float speed = 1;
    int lives = 3;
    bool alert = false;
    std::string label;
    Mood mood = Mood::Calm;
    Quat facing;
    Color shirt;
    std::vector<Waypoint> route;
    Ref<SceneObject> target;
    Ref<Guard> buddy;
    Asset<Template> spawn;
    // The strings are the keys a file uses and the names that error messages quote. A member left
    // out here would be unknown to the loader, and a file that sets it would be refused as having
    // an unknown field.
    static void Describe(Fields<Guard>& f) {
        f.Add("speed", &Guard::speed).Add("lives", &Guard::lives).Add("alert", &Guard::alert);
        f.Add("label", &Guard::label).Add("mood", &Guard::mood).Add("facing", &Guard::facing);
        f.Add("shirt", &Guard::shirt).Add("route", &Guard::route).Add("target", &Guard::target);
        f.Add("buddy", &Guard::buddy).Add("spawn", &Guard::spawn);
    }
};

// Counts how many of it were ever constructed.
struct Counted : Component {
    DRAVIK_COMPONENT(Counted)
public:
    // Shared by the whole test process and not set back to zero between tests, so a test has to
    // compare it with a value it took beforehand.
    static inline int constructed = 0;
    int n = 0;
    Ref<Guard> guard;
    static void Describe(Fields<Counted>& f) { f.Add("n", &Counted::n).Add("guard", &Counted::guard); }
    void OnConstruct() override { ++constructed; }
};

// Relies on what its description declares: a gate it must be given, and a Counted
// somewhere in its scene.
struct Post : Component {
    DRAVIK_COMPONENT(Post)
public:
    Ref<SceneObject> gate;
    // The two demands fail differently: a gate that is left out or null is reported against the
    // field, while a missing Counted is reported against the component. A Counted that sits only
    // on an inactive object does not satisfy the second.
    static void Describe(Fields<Post>& f) { f.Add("gate", &Post::gate, Required()).Needs<Counted>(); }
};

} // namespace

// Gives the names a file may use for a Mood. A bad name is answered with this list, so the "bad
// enum" case below looks for both "Calm" and "Angry" in the message.
DRAVIK_ENUM(Mood, {"Calm", Mood::Calm}, {"Angry", Mood::Angry})

namespace {

// The registry and the resource root are process-wide, whereas the scene is new for each test. The
// scene is a member, so it is destroyed after TearDown has already removed the folder.
class SceneFileFixture : public ::testing::Test {
protected:
    // Runs before each test, so the types are registered again every time. The process id in the
    // folder name keeps test processes that run side by side apart. The small template has to
    // exist before kLevel is loaded, because a spawn that names a missing file makes the whole
    // load fail.
    void SetUp() override {
        ComponentRegistry::Instance().Register<Guard>();
        ComponentRegistry::Instance().Register<Counted>();
        ComponentRegistry::Instance().Register<Post>();
        root = std::filesystem::temp_directory_path() / ("dravik_data_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "levels");
        Resources::SetRoot(root);
        Write("levels/other.json", R"({"objects": []})"); // the template kLevel's guard names
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Replaces what the file held before, which lets a test reuse one path for many cases. The
    // stream is a temporary, so the text is flushed and the file closed when the statement ends,
    // before anything reads it. The folder must already exist; only "levels" is made in SetUp.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel) << text;
    }
    std::filesystem::path root;
    Scene scene;
};

// Keeper and Back name each other, so no reading order could resolve both references on the way:
// the objects must exist before paths are looked up. One path picks its component after a colon
// ("Level/Back:Guard"), the other names only the object and leaves the field's type to choose.
const char* kLevel = R"({"objects": [
  {"name": "Level", "children": [
    {"name": "Goal", "position": [0, 0, 40]},
    {"name": "Keeper", "rotation": [0, 90, 0], "components": [
      {"type": "Guard", "speed": 4.5, "lives": 2, "alert": true, "label": "keeper", "mood": "Angry",
       "facing": [0, 180, 0], "shirt": "#FF8000", "route": [{"at": [1, 2, 3], "wait": 0.5}],
       "target": "Level/Goal", "buddy": "Level/Back:Guard", "spawn": "levels/other.json"}]},
    {"name": "Back", "components": [{"type": "Guard", "mood": 3, "buddy": "Level/Keeper"}]}
  ]}
]})";

} // namespace

TEST_F(SceneFileFixture, LoadsEveryFieldKindAndResolvesPathsInsideTheFile) {
    Write("levels/one.json", kLevel);
    LoadResult r = SceneFile::Load(scene, "levels/one.json");
    ASSERT_TRUE(r) << r.error;
    Guard* keeper = scene.FindByPath("Level/Keeper")->GetComponent<Guard>();
    Guard* back = scene.FindByPath("Level/Back")->GetComponent<Guard>();
    ASSERT_TRUE(keeper && back);
    EXPECT_FLOAT_EQ(keeper->speed, 4.5f);
    EXPECT_EQ(keeper->lives, 2);
    EXPECT_TRUE(keeper->alert);
    EXPECT_EQ(keeper->label, "keeper");
    EXPECT_EQ(keeper->mood, Mood::Angry);
    EXPECT_EQ(back->mood, Mood::Angry) << "enums read by number too";
    EXPECT_EQ(keeper->facing, Quat::Euler(0, 180, 0));
    // The green byte of #FF8000 is hexadecimal 80, which is 128, so the channel is 128 / 255,
    // about 0.502.
    EXPECT_NEAR(keeper->shirt.g, 128 / 255.0f, 1e-6f);
    ASSERT_EQ(keeper->route.size(), 1u);
    EXPECT_EQ(keeper->route[0].at, Vec3(1, 2, 3));
    EXPECT_EQ(keeper->target.Get(), scene.FindByPath("Level/Goal"));
    EXPECT_EQ(keeper->buddy.Get(), back);
    EXPECT_EQ(back->buddy.Get(), keeper) << "a component found by object path alone";
    EXPECT_EQ(keeper->spawn.Path(), "levels/other.json");
    // The object's own rotation, read from the file as angles in degrees; it is separate from the
    // facing field of the Guard on it, which is 180.
    EXPECT_EQ(keeper->Object().GetTransform().LocalRotation(), Quat::Euler(0, 90, 0));
}

TEST_F(SceneFileFixture, ACopyPointsIntoItselfAndKeepsOutsideReferences) {
    Write("levels/one.json", kLevel);
    ASSERT_TRUE(SceneFile::Load(scene, "levels/one.json"));
    SceneObject& outside = scene.CreateObject("Outside");
    Guard* original = scene.FindByPath("Level/Keeper")->GetComponent<Guard>();
    // In the file the target is Level/Goal, which would be copied along. Pointing it at an object
    // outside Level gives the copy one reference that must not be redirected.
    original->target = &outside;
    SceneObject& holder = scene.CreateObject("Holder");
    SceneObject* copy = SceneFile::Clone(*scene.FindByPath("Level"), &holder.GetTransform());
    ASSERT_NE(copy, nullptr);
    // The copy keeps the name "Level", so only the path through Holder tells it from the original,
    // which is still found at "Level".
    Guard* keeper = scene.FindByPath("Holder/Level/Keeper")->GetComponent<Guard>();
    Guard* back = scene.FindByPath("Holder/Level/Back")->GetComponent<Guard>();
    ASSERT_NE(keeper, original);
    EXPECT_EQ(keeper->buddy.Get(), back) << "reference inside the copy points into the copy";
    EXPECT_EQ(back->buddy.Get(), keeper);
    EXPECT_EQ(keeper->target.Get(), &outside) << "reference outside the copy stays";
    EXPECT_EQ(keeper->route[0].at, Vec3(1, 2, 3));
    EXPECT_EQ(keeper->mood, Mood::Angry);
}

// A list of originals may hold gaps (an object gone since it was listed), the first
// place too: the others are copied, and only they.
TEST_F(SceneFileFixture, ACopySkipsTheGapsInItsListOfOriginals) {
    Write("levels/one.json", kLevel);
    ASSERT_TRUE(SceneFile::Load(scene, "levels/one.json"));
    SceneObject& holder = scene.CreateObject("Holder");
    // Gaps at the front and the back surround one real object. The result must hold one root, not
    // three with nulls among them, so callers cannot match results to originals by index when
    // there are gaps.
    LoadResult r = SceneFile::Copy({nullptr, scene.FindByPath("Level"), nullptr}, scene, &holder.GetTransform());
    ASSERT_EQ(r.roots.size(), 1u);
    EXPECT_EQ(holder.GetTransform().ChildCount(), 1);
    EXPECT_NE(scene.FindByPath("Holder/Level/Keeper"), nullptr);
}

// A pool made from one write-out: every copy points into itself, not into its neighbours.
TEST_F(SceneFileFixture, PooledCopiesEachPointIntoThemselves) {
    Write("levels/one.json", kLevel);
    ASSERT_TRUE(SceneFile::Load(scene, "levels/one.json"));
    SceneObject& holder = scene.CreateObject("Holder");
    std::vector<SceneObject*> copies = SceneFile::CloneMany(*scene.FindByPath("Level"), &holder.GetTransform(), 3);
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(holder.GetTransform().ChildCount(), 3);
    // The three copies share the path "Holder/Level", so looking them up by path could not tell
    // them apart. The loop goes through the holder's children instead, which also checks that the
    // returned list is in child order.
    for (int i = 0; i < 3; ++i) {
        Transform& copy = *holder.GetTransform().Child(i);
        EXPECT_EQ(&copy.Object(), copies[static_cast<size_t>(i)]);
        Guard* keeper = nullptr;
        Guard* back = nullptr;
        for (Transform* t : copy.Children()) {
            if (t->Object().Name() == "Keeper") keeper = t->Object().GetComponent<Guard>();
            if (t->Object().Name() == "Back") back = t->Object().GetComponent<Guard>();
        }
        ASSERT_TRUE(keeper && back);
        EXPECT_EQ(keeper->buddy.Get(), back) << "copy " << i;
        EXPECT_EQ(back->buddy.Get(), keeper) << "copy " << i;
    }
    // Asking for no copies gives an empty list, and no parent is needed.
    EXPECT_TRUE(SceneFile::CloneMany(*scene.FindByPath("Level"), nullptr, 0).empty());
}

// A part far larger than a room: a row of guards, each pointing at the one before it
// and at its own post, copied whole. Every reference lands on the copy of what it named,
// however many the copy holds; references out of the part stay.
TEST_F(SceneFileFixture, ALargeCopyPointsEveryReferenceAtItsOwnCopy) {
    constexpr int kGuards = 700;
    SceneObject& outside = scene.CreateObject("Outside");
    SceneObject& row = scene.CreateObject("Row");
    std::vector<Guard*> originals;
    for (int i = 0; i < kGuards; ++i) {
        SceneObject& post = scene.CreateObject("Post" + std::to_string(i), &row.GetTransform());
        SceneObject& man = scene.CreateObject("Guard", &post.GetTransform());
        Guard& g = man.AddComponent<Guard>();
        g.lives = i;
        // Guards 0, 7, 14 and so on up to 693 point outside, 100 of the 700; the other 600 point
        // at the post they stand under. Mixing them shows that redirecting is decided for each
        // reference and not for the copy as a whole.
        g.target = i % 7 == 0 ? &outside : &post;
        // The first guard has no one before it, so its buddy is null and has to stay null in the
        // copy.
        g.buddy = originals.empty() ? nullptr : originals.back();
        originals.push_back(&g);
    }
    SceneObject* copy = SceneFile::Clone(row, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTransform().ChildCount(), kGuards);
    // Follows the chain through the copy: null for guard 0, then the copied guard from the
    // previous round. A buddy that still pointed into the original row would differ from it.
    const Guard* before = nullptr;
    for (int i = 0; i < kGuards; ++i) {
        SCOPED_TRACE(i);
        SceneObject& post = copy->GetTransform().Child(i)->Object();
        const Guard* g = post.GetTransform().Child(0)->Object().GetComponent<Guard>();
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g, originals[static_cast<size_t>(i)]);
        EXPECT_EQ(g->lives, i);
        // Here post is the copied one, declared inside this loop, while outside is still the
        // single original object.
        EXPECT_EQ(g->target.Get(), i % 7 == 0 ? &outside : &post);
        EXPECT_EQ(g->buddy.Get(), before);
        before = g;
    }
}

// A template read once and copied from then on gives, every time, what reading its file
// gives: the same objects, components and fields, with references into each copy. The
// kept original is never constructed.
TEST_F(SceneFileFixture, EveryInstanceOfATemplateIsWhatReadingItsFileGives) {
    // The paths inside the rig start at its own root, "Rig/Hand:Guard", although the rig ends up
    // under Player in the team file. The inactive object and the disabled component are there so
    // that the copies have to carry those states too.
    Write("levels/rig.json", R"({"objects": [{"name": "Rig", "tag": "Rig", "layer": 3, "children": [
      {"name": "Head", "position": [0, 1.7, 0], "rotation": [10, 20, 30], "scale": 0.5,
       "components": [{"type": "Counted", "n": 7, "guard": "Rig/Hand:Guard"}]},
      {"name": "Hand", "active": false, "components": [{"type": "Guard", "enabled": false, "target": "Rig/Head"}]}]}]})");
    // Splices Player in front of kLevel's objects. The search starts at 1 to pass the opening
    // brace at index 0, so it finds the brace of the "Level" object; what is kept is that object
    // and the closing "]}" of the file. Player's guard thus names an object that comes later in
    // the list.
    Write("levels/team.json", std::string(R"({"objects": [
      {"name": "Player", "position": [2, 0, 0], "template": "levels/rig.json",
       "components": [{"type": "Counted", "n": 1, "guard": "Level/Keeper:Guard"}]},)") +
                                  std::string(kLevel).substr(std::string(kLevel).find('{', 1)));
    SceneObject& read = scene.CreateObject("Read");
    SceneObject& first = scene.CreateObject("First");
    SceneObject& second = scene.CreateObject("Second");
    // Taken before the file is read in either way, so that constructing the kept original would
    // show up in the difference.
    const int before = Counted::constructed;
    LoadResult direct = SceneFile::Load(scene, "levels/team.json", &read.GetTransform());
    ASSERT_TRUE(direct) << direct.error;
    std::shared_ptr<Template> t = AssetCache<Template>::Get("levels/team.json");
    LoadResult a = t->Instantiate(scene, &first.GetTransform());
    LoadResult b = t->Instantiate(scene, &second.GetTransform());
    ASSERT_TRUE(a && b) << a.error << b.error;
    // The write-out of the directly loaded objects is the yardstick. Comparing whole write-outs
    // covers names, states, fields and references together, without listing them here.
    const Json expected = SceneFile::Save(direct.roots);
    EXPECT_EQ(SceneFile::Save(a.roots), expected);
    EXPECT_EQ(SceneFile::Save(b.roots), expected);
    // Three sets of objects are made: the direct load and two instances. Each has one Counted on
    // Player and one on the rig's Head, which gives 6.
    EXPECT_EQ(Counted::constructed - before, 3 * 2) << "two per copy, none for the kept original";

    Guard* keeper = scene.FindByPath("Second/Level/Keeper")->GetComponent<Guard>();
    Counted* player = scene.FindByPath("Second/Player")->GetComponent<Counted>();
    EXPECT_EQ(player->guard.Get(), keeper) << "across the file's top-level objects";
    EXPECT_EQ(keeper->buddy.Get(), scene.FindByPath("Second/Level/Back")->GetComponent<Guard>());
    EXPECT_EQ(scene.FindByPath("Second/Player/Rig/Hand")->GetComponent<Guard>()->target.Get(),
              scene.FindByPath("Second/Player/Rig/Head"));
    EXPECT_EQ(scene.FindByPath("Second/Player/Rig/Head")->GetTransform().LocalRotation(), Quat::Euler(10, 20, 30));
}

// Copies follow the kept original when its tree changes between them (an object copied
// into it, one destroyed, one moved): each copy is the original as it is then.
TEST_F(SceneFileFixture, ACopyIsTheKeptOriginalAsItIsNow) {
    Write("levels/yard.json", R"({"objects": [{"name": "Yard", "children": [
      {"name": "Gate", "children": [{"name": "Post"}]}, {"name": "Shed"}]}, {"name": "Sky"}]})");
    std::shared_ptr<Template> t = AssetCache<Template>::Get("levels/yard.json");
    std::string error;
    // The kept original's own top-level objects, not a copy: the test changes them below and
    // expects later instances to follow. Null means failure, with the reason in error.
    const std::vector<SceneObject*>* originals = t->Prototype(scene, error);
    ASSERT_NE(originals, nullptr) << error;
    // Writes a tree as text, a name followed by its children in brackets, so that one string
    // comparison checks names, nesting and order at once. A Gate holding a Post becomes
    // "Gate(Post())".
    auto tree = [](const std::vector<SceneObject*>& roots) {
        std::string out;
        // A lambda cannot call itself by name, so it is handed to itself as an argument. The
        // return type must be written out, because the recursive call comes before the compiler
        // could deduce one.
        auto walk = [&out](auto& self, const SceneObject& o) -> void {
            out += o.Name() + "(";
            for (Transform* child : o.GetTransform().Children()) self(self, child->Object());
            out += ")";
        };
        for (SceneObject* r : roots) walk(walk, *r);
        return out;
    };
    EXPECT_EQ(tree(t->Instantiate(scene, nullptr).roots), "Yard(Gate(Post())Shed())Sky()");

    SceneObject& yard = *originals->front();
    SceneObject& gate = *yard.FindChild("Gate");
    // The copied gate is added as Yard's last child, after Shed, and brings its own Post.
    ASSERT_NE(SceneFile::Clone(gate, &yard.GetTransform()), nullptr);
    EXPECT_EQ(tree(t->Instantiate(scene, nullptr).roots), "Yard(Gate(Post())Shed()Gate(Post()))Sky()");

    // Removed at once, so the next instance must already lack it. Only Shed goes, so the reference
    // to the first gate stays valid for the next line.
    yard.GetScene().DestroyImmediate(*yard.FindChild("Shed"));
    // Moves the first gate's Post under Sky, from one top-level object to another. The second gate
    // is an independent copy and keeps its own, hence "Gate()Gate(Post())" in the expected text.
    gate.FindChild("Post")->GetTransform().SetParent(&originals->back()->GetTransform(), false);
    EXPECT_EQ(tree(t->Instantiate(scene, nullptr).roots), "Yard(Gate()Gate(Post()))Sky(Post())");
}

TEST_F(SceneFileFixture, TemplatesNestUnderAnObject) {
    Write("levels/rig.json", R"({"objects": [{"name": "Rig", "children": [{"name": "Head", "position": [0, 1.7, 0]}]}]})");
    Write("levels/team.json", R"({"objects": [{"name": "Player", "position": [2, 0, 0], "template": "levels/rig.json"}]})");
    ASSERT_TRUE(SceneFile::Load(scene, "levels/team.json"));
    SceneObject* head = scene.FindByPath("Player/Rig/Head");
    ASSERT_NE(head, nullptr);
    // Player's offset of 2 along x and Head's height of 1.7 add up; Rig, between them, sets no
    // position and contributes nothing.
    EXPECT_EQ(head->GetTransform().Position(), Vec3(2, 1.7f, 0));
}

// One refused file and the pieces of text its error must contain. Unused places must be filled
// with "", since the loop reads the first character of each entry and a null pointer there would
// crash.
struct BadCase {
    const char* what;
    const char* file;
    const char* mustContain[4];
};

// Some numbers are chosen for what a careless conversion would do. 1099511627776 is 2 to the power
// 40, whose low 32 bits are zero, so cutting it to an int would give a harmless-looking 0 for
// lives or layer. 1e39 fits a double but not a float, and 1e999 fits neither, so that one is
// reported by line. The cases about a missing gate include a Counted, so that only the gate is at
// fault.
TEST_F(SceneFileFixture, BadFilesFailWithOneLineNamingFileObjectComponentAndField) {
    const BadCase cases[] = {
        {"wrong kind", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Guard", "speed": "fast"}]}]}]})",
         {"levels/bad.json", "object \"A/B\"", "component Guard", "field \"speed\": expected a number"}},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "sped": 1}]}]})",
         {"levels/bad.json", "object \"A\"", "field \"sped\"", "unknown field"}},
        {"bad enum", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "mood": "Sleepy"}]}]})",
         {"field \"mood\"", "\"Calm\"", "\"Angry\"", "Sleepy"}},
        {"nested record", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "route": [{"at": [1, 2]}]}]}]})",
         {"field \"route[0].at\"", "3 numbers", "A", "Guard"}},
        {"dangling reference", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "target": "A/Nope"}]}]})",
         {"field \"target\"", "no object at path \"A/Nope\"", "A", "Guard"}},
        {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Ghost"}]}]})",
         {"object \"A\"", "unknown component type \"Ghost\"", "levels/bad.json", ""}},
        {"asset escaping data", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "spawn": "../../etc/passwd"}]}]})",
         {"field \"spawn\"", "leaves the data folder", "A", ""}},
        {"not json", R"({"objects": [)", {"levels/bad.json", "not valid JSON", "", ""}},
        {"resource that is missing", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "spawn": "levels/none.json"}]}]})",
         {"object \"A\"", "field \"spawn\"", "levels/none.json", "not found"}},
        {"resource that is damaged", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "spawn": "levels/broken.json"}]}]})",
         {"field \"spawn\"", "levels/broken.json", "not valid JSON", ""}},
        {"position past a float", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
         {"object \"A\"", "field \"position\"", "between -1000000 and 1000000", "1e+39"}},
        {"speed far out of range", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "speed": 1e300}]}]})",
         {"component Guard", "field \"speed\"", "between", ""}},
        {"whole number past an int", R"({"objects": [{"name": "A", "components": [{"type": "Guard", "lives": 1099511627776}]}]})",
         {"field \"lives\"", "whole number between", "1099511627776", ""}},
        {"layer past the table", R"({"objects": [{"name": "A", "layer": 1099511627776}]})",
         {"object \"A\"", "field \"layer\"", "0..31", ""}},
        {"number past any type", "{\"objects\": [{\"name\": \"A\",\n \"scale\": 1e999}]}",
         {"levels/bad.json", "line 2", "field \"scale\"", "too large"}},
        {"required reference left out", R"({"objects": [{"name": "A", "components": [{"type": "Counted"}, {"type": "Post"}]}]})",
         {"object \"A\"", "component Post", "field \"gate\"", "required"}},
        {"required reference null", R"({"objects": [{"name": "A", "components": [{"type": "Counted"}, {"type": "Post", "gate": null}]}]})",
         {"component Post", "field \"gate\"", "required", ""}},
        {"needed component missing", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Post", "gate": "A"}]}]}]})",
         {"levels/bad.json", "object \"A/B\"", "component Post", "needs a Counted"}},
        {"needed component only on an inactive object", R"({"objects": [{"name": "A", "active": false, "components": [{"type": "Counted"}]},
           {"name": "B", "components": [{"type": "Post", "gate": "A"}]}]})",
         {"object \"B\"", "needs a Counted", "", ""}},
    };
    Write("levels/broken.json", "{\"objects\": [");
    for (const BadCase& c : cases) {
        // The same path is written anew for each case, so messages that name the file always name
        // this one.
        Write("levels/bad.json", c.file);
        // Loading is all or nothing: in several cases the fault is in a child or a later object,
        // and the count must still return to what it was.
        size_t before = scene.ObjectCount();
        LoadResult r = SceneFile::Load(scene, "levels/bad.json");
        EXPECT_FALSE(r) << c.what;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what << ": one line";
        for (const char* part : c.mustContain)
            if (*part) {
                EXPECT_NE(r.error.find(part), std::string::npos) << c.what << ": \"" << part << "\" in: " << r.error;
            }
        EXPECT_EQ(scene.ObjectCount(), before) << c.what << ": nothing of a bad file stays in the scene";
    }
}

// A file nested deeper than the limit is refused before it is parsed, with one line and
// no recursion: a position of lists 100,000 deep, children 20,000 deep.
TEST_F(SceneFileFixture, FilesNestedDeeperThanTheLimitAreRefused) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Depth counts both braces and brackets. For "just past the limit", the file object, the
    // objects list and object A make 3, and the tag adds 126 lists, which is 129 against a limit
    // of 128. The 60 levels of objects use two each, so 2 + 120 + 1 is 123 and passes.
    const struct {
        const char* what;
        std::string file;
        bool ok;
    } cases[] = {
        {"position 100,000 deep", R"({"objects": [{"name": "A", "position": )" + repeat("[", 100000) + "0" + repeat("]", 100000) + "}]}", false},
        {"children 20,000 deep", R"({"objects": [)" + repeat(R"({"name": "C", "children": [)", 20000) + R"({"name": "E"})" + repeat("]}", 20000) + "]}", false},
        {"just past the limit", R"({"objects": [{"name": "A", "tag": )" + repeat("[", kMaxJsonNesting - 2) + repeat("]", kMaxJsonNesting - 2) + "}]}", false},
        {"brackets inside a string do not count", R"({"objects": [{"name": ")" + repeat("[{", 5000) + R"("}]})", true},
        {"60 levels of objects", R"({"objects": [)" + repeat(R"({"name": "C", "children": [)", 60) + R"({"name": "E"})" + repeat("]}", 60) + "]}", true},
    };
    for (const auto& c : cases) {
        Write("levels/deep.json", c.file);
        AssetCache<Template>::Clear();
        // A scene of its own for each case, so that a refused file can be checked against a count
        // of exactly zero.
        Scene fresh;
        LoadResult r = SceneFile::Load(fresh, "levels/deep.json");
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
        if (c.ok) continue;
        EXPECT_NE(r.error.find("levels/deep.json: lists and objects nested more than 128 deep"), std::string::npos)
            << c.what << ": " << r.error.substr(0, 200);
        EXPECT_EQ(fresh.ObjectCount(), 0u) << c.what;
    }
}

// The one reader of resource bytes reads regular files only, up to a limit, and tries the
// kind's extension when the path has none.
TEST_F(SceneFileFixture, TheResourceReaderReadsRegularFilesUpToTheirLimit) {
    Write("levels/clip.wav", "RIFF....WAVE");
    // Exactly 2000 bytes, to pin down the limit: 2000 is accepted and 1999 is refused, so the
    // limit itself is still allowed. The message gives whole kilobytes as KB and other limits in
    // bytes.
    Write("levels/big.bin", std::string(2000, 'x'));
    std::filesystem::create_directories(root / "levels/folder");
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here.
    // A reader that opened it without care would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((root / "levels/pipe.wav").c_str(), 0600), 0);
    // The device never runs out of bytes, but the link is refused earlier: it leads out of the
    // folder, and that is the error expected below, not the one about regular files.
    std::filesystem::create_symlink("/dev/zero", root / "levels/zero.wav");
    const struct {
        const char* path;
        size_t limit;
        bool ok;
        const char* mustContain;
    } cases[] = {
        {"levels/clip.wav", 100, true, ""},
        {"levels/clip", 100, true, ""}, // ".wav" tried
        {"levels/big.bin", 2000, true, ""},
        {"levels/big.bin", 1999, false, "larger than 1999 bytes"},
        {"levels/big.bin", 1024, false, "larger than 1 KB"},
        {"levels/pipe.wav", 100, false, "not a regular file"},
        {"levels/pipe", 100, false, "not a regular file"},
        {"levels/zero.wav", 100, false, "leaves the data folder"},
        {"levels/folder", 100, false, "not found"},
        {"levels/none", 100, false, "not found"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        const bool ok = Resources::ReadBytes(c.path, ".wav", c.limit, bytes, error);
        EXPECT_EQ(ok, c.ok) << c.path << ": " << error;
        if (c.ok) {
            EXPECT_FALSE(bytes.empty()) << c.path;
        }
        else EXPECT_NE(error.find(c.mustContain), std::string::npos) << c.path << ": " << error;
    }
}

TEST_F(SceneFileFixture, ResourcePathsMayNotLeaveTheDataFolder) {
    Write("levels/ok.json", "{}");
    std::filesystem::create_directories(root.parent_path() / "outside_data_dir");
    std::string error;
    EXPECT_TRUE(Resources::Resolve("levels/ok.json", error).has_value()) << error;
    EXPECT_TRUE(Resources::Resolve("levels/ok", error).has_value()) << "extension may be left out";
    // The third path steps into levels and then up twice, which ends one folder above the root, so
    // counting only a leading ".." would miss it. The empty path is refused as well, and a refusal
    // has to give a reason.
    for (const char* bad : {"/etc/passwd", "../outside", "levels/../../x.json", "levels/../../../etc/passwd", ""}) {
        error.clear();
        EXPECT_FALSE(Resources::Resolve(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A link inside the folder that points outside is refused too.
    std::filesystem::create_directory_symlink("/etc", root / "sneaky");
    // The path has no ".." and looks harmless as text; only following the link shows where it
    // leads. The check on the message makes sure it was refused for that and not because the file
    // is absent.
    EXPECT_FALSE(Resources::Resolve("sneaky/hostname", error).has_value());
    EXPECT_NE(error.find("leaves the data folder"), std::string::npos) << error;
    std::filesystem::remove_all(root.parent_path() / "outside_data_dir");
}

TEST_F(SceneFileFixture, SaveThenLoadGivesTheSameObjects) {
    Write("levels/one.json", kLevel);
    ASSERT_TRUE(SceneFile::Load(scene, "levels/one.json"));
    Json saved = SceneFile::Save({scene.FindByPath("Level")});
    // A second, empty scene, so that a reference can only resolve to an object made from the saved
    // data.
    Scene other;
    LoadResult r = SceneFile::LoadJson(other, saved, "saved");
    ASSERT_TRUE(r) << r.error;
    Guard* keeper = other.FindByPath("Level/Keeper")->GetComponent<Guard>();
    EXPECT_EQ(keeper->buddy.Get(), other.FindByPath("Level/Back")->GetComponent<Guard>());
    EXPECT_EQ(keeper->facing, Quat::Euler(0, 180, 0));
    // Saving again must give identical data. A field that Save left out would be missing from both
    // sides and go unnoticed here, which is why the buddy and the facing are also checked
    // directly.
    EXPECT_EQ(SceneFile::Save({other.FindByPath("Level")}), saved);
}
