/*
 * Checks what the diagnostic log lines look like and when they are written, the scene helpers in
 * Functions, and the ids held by ComponentGUID. Each test builds its own Scene or component, but
 * the log sink, the debug-build override, the editor flag, the screen size and the id generator
 * are process-wide. A test that changes the sink or the override does it through a LogCapture,
 * which puts both back when it goes out of scope. The editor flag and the screen size are put back
 * by hand at the end of their tests.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "services/ComponentGUID.h"
#include "services/Functions.h"
#include "services/ProcessorDebug.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// Counts its OnEnable calls, so a test can tell a component whose flag was switched on from one
// that really became active.
struct Marker : Component {
    DRAVIK_COMPONENT(Marker)
public:
    int enables = 0;
    void OnEnable() override { ++enables; }
};
struct Other : Component {
    DRAVIK_COMPONENT(Other)
};

// A source whose text form counts how often it is made.
struct CountingSource {
    // Not owned: it points at a counter in the test, which must outlive the source. Being a
    // pointer, it keeps one count even if the source is copied on its way to the formatter.
    int* formatted;
};
// Declared in the same namespace as CountingSource, so argument-dependent lookup finds it from the
// logging templates.
std::ostream& operator<<(std::ostream& os, const CountingSource& s) {
    ++*s.formatted;
    return os << "counted";
}

// Collects log lines for as long as it lives. The sink holds this object's address, so a capture
// must stay where it was built until its destructor has put the previous sink back.
struct LogCapture {
    LogCapture() {
        previous = Log::SetSink([this](LogLevel level, std::string_view line) {
            // The level name and one space go in front, which is why the tests look for "warning "
            // or "error " at the start. The line arrives as a view, so its text is copied to
            // outlast the call.
            lines.emplace_back(std::string(Log::LevelName(level)) + " " + std::string(line));
        });
    }
    ~LogCapture() {
        Log::SetSink(previous);
        // Done here and not at the end of each test, because a failed ASSERT returns early and
        // would otherwise leave its forced build kind to the next test.
        SetDebugBuildOverride(-1);
    }
    Log::Sink previous;
    std::vector<std::string> lines;
};

// The position is set after the parent is attached and in world space, so the object ends up at
// the given point whatever its parent's placement.
SceneObject& Place(Scene& scene, const char* name, Vec3 at, Transform* parent = nullptr) {
    SceneObject& o = scene.CreateObject(name, parent);
    o.GetTransform().SetPosition(at);
    return o;
}

} // namespace

TEST(DebugLog, DebugBuildWritesOneLinePerLevel) {
    LogCapture capture;
    SetDebugBuildOverride(1);
    Scene scene;
    Marker& marker = scene.CreateObject("Ball").AddComponent<Marker>();
    ProcessorDebug::Log(&marker, "kicked");
    ProcessorDebug::LogWarning(marker.Object(), "slow");
    Functions::LogError(nullptr, "lost");
    // An ASSERT and not an EXPECT, since the checks below index the first three lines.
    ASSERT_EQ(capture.lines.size(), 3u);
    // regex_match has to cover the whole line, so this also proves that nothing comes before the
    // level or after the message.
    const std::regex info(R"(info \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ::: Ball \(Marker\) ::: kicked)");
    EXPECT_TRUE(std::regex_match(capture.lines[0], info)) << capture.lines[0];
    EXPECT_TRUE(capture.lines[1].ends_with(" ::: Ball ::: slow")) << capture.lines[1];
    EXPECT_TRUE(capture.lines[1].starts_with("warning ")) << capture.lines[1];
    // A null source gives an empty name, not a missing one: both separators remain, and their
    // spaces meet as two in a row.
    EXPECT_TRUE(capture.lines[2].ends_with(" :::  ::: lost")) << capture.lines[2];
    EXPECT_TRUE(capture.lines[2].starts_with("error ")) << capture.lines[2];
}

TEST(DebugLog, ReleaseBuildWritesAndFormatsNothing) {
    LogCapture capture;
    SetDebugBuildOverride(0);
    int formatted = 0;
    ProcessorDebug::Log(CountingSource{&formatted}, "a");
    ProcessorDebug::LogWarning(CountingSource{&formatted}, "b");
    Functions::LogError(CountingSource{&formatted}, "c");
    EXPECT_TRUE(capture.lines.empty());
    // No captured lines would be true of text built and then thrown away; the zero count shows
    // that the source was never even formatted.
    EXPECT_EQ(formatted, 0);

    // The same source now counts one, which proves that the zero above was not due to a counter
    // that never moves.
    SetDebugBuildOverride(1);
    Functions::Log(CountingSource{&formatted}, "d");
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(capture.lines.size(), 1u);
}

// A run inside the level editor writes the diagnostics even from a release build.
TEST(DebugLog, EditorRunsCountAsDebugBuilds) {
    LogCapture capture;
    SetDebugBuildOverride(0);
    Application::SetEditor(true);
    Functions::Log(nullptr, "edited");
    // Cleared by hand because LogCapture restores the sink and the build override but not this
    // flag. With it off, the release override counts again and "played" is dropped.
    Application::SetEditor(false);
    Functions::Log(nullptr, "played");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_TRUE(capture.lines[0].ends_with(" ::: edited")) << capture.lines[0];
}

TEST(DebugLog, SourcesOfEveryKind) {
    Scene scene;
    SceneObject& gates = scene.CreateObject("Gates");
    Other& other = gates.AddComponent<Other>();
    const Other* none = nullptr;
    // Cuts out the source: from just past the first separator, five characters long, up to the
    // last one. An empty source puts the last separator exactly at that start, so the length is 0.
    // It relies on the message holding no separator of its own.
    auto middle = [](const std::string& line) {
        size_t a = line.find(" ::: ") + 5;
        return line.substr(a, line.rfind(" ::: ") - a);
    };
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(other, "m")), "Gates (Other)");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(&gates, "m")), "Gates");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(gates.GetTransform(), "m")), "Gates (Transform)");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(none, "m")), "");
    Ref<Other> ref(&other);
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(ref, "m")), "Gates (Other)");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog("Loader", "m")), "Loader");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(std::string("Save"), "m")), "Save");
    EXPECT_EQ(middle(ProcessorDebug::FormatLog(42, "m")), "42");
    EXPECT_TRUE(ProcessorDebug::FormatLog(42, "the message").ends_with(" ::: 42 ::: the message"));
}

TEST(SceneUtilities, FullNamesAndSearchesByName) {
    Scene scene;
    SceneObject& root = scene.CreateObject("Level");
    SceneObject& team = scene.CreateObject("Team", &root.GetTransform());
    SceneObject& player = scene.CreateObject("Player", &team.GetTransform());
    // Lies three levels below Level, while the other Twin, made later, lies only two below. A
    // breadth-first search would meet that one first, so the result tells the two orders apart.
    SceneObject& deepTwin = scene.CreateObject("Twin", &player.GetTransform());
    SceneObject& gates = scene.CreateObject("Gates", &root.GetTransform());
    scene.CreateObject("Twin", &gates.GetTransform());
    team.SetActive(false);

    EXPECT_EQ(Functions::GetFullName(root), "Level");
    EXPECT_EQ(Functions::GetFullName(player), "Level/Team/Player");

    EXPECT_EQ(Functions::FindObject(root, "Level"), &root);       // itself first
    EXPECT_EQ(Functions::FindObject(root, "Twin"), &deepTwin);    // depth first, inactive included
    EXPECT_EQ(Functions::FindObject(gates, "Player"), nullptr);   // only below the parent
    EXPECT_EQ(Functions::FindObject(root, "twin"), nullptr);      // exact match
}

TEST(SceneUtilities, ComponentsAndLayersOfASubtree) {
    Scene scene;
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& a = scene.CreateObject("A", &root.GetTransform());
    SceneObject& a1 = scene.CreateObject("A1", &a.GetTransform());
    SceneObject& b = scene.CreateObject("B", &root.GetTransform());
    Marker& mRoot = root.AddComponent<Marker>();
    Marker& mA1 = a1.AddComponent<Marker>();
    Marker& mB = b.AddComponent<Marker>();
    // Added last but expected second below: the list follows the tree, object by object, and takes
    // the components of one object together, not in the order of creation.
    Marker& mRoot2 = root.AddComponent<Marker>();
    root.AddComponent<Other>();
    // Makes A1 inactive through its parent, so the calls below also show that inactive objects are
    // still reached.
    a.SetActive(false);

    EXPECT_EQ(Functions::GetAllComponents<Marker>(root), (std::vector<Marker*>{&mRoot, &mRoot2, &mA1, &mB}));

    Functions::SetActiveAllComponents(root, false);
    for (Marker* m : {&mRoot, &mA1, &mB, &mRoot2}) EXPECT_FALSE(m->Enabled());
    Functions::SetActiveAllComponents(root, true);
    for (Marker* m : {&mRoot, &mA1, &mB, &mRoot2}) EXPECT_TRUE(m->Enabled());
    EXPECT_EQ(mA1.enables, 1); // only when it was added: its object is inactive since

    Functions::SetLayerRecursively(a, 9);
    EXPECT_EQ(root.Layer(), 0);
    EXPECT_EQ(a.Layer(), 9);
    EXPECT_EQ(a1.Layer(), 9);
    EXPECT_EQ(b.Layer(), 0);

    std::vector<Marker*> raw{&mRoot, nullptr, &mB, nullptr};
    Functions::RemoveNull(raw);
    EXPECT_EQ(raw, (std::vector<Marker*>{&mRoot, &mB}));
    // The checked references are tested after the raw list because the next line destroys mB. Its
    // reference then counts as null and is removed, whereas a raw pointer could not tell.
    std::vector<Ref<Marker>> refs{&mRoot, nullptr, &mB};
    scene.DestroyImmediate(mB.Object());
    Functions::RemoveNull(refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].Get(), &mRoot);
}

TEST(SceneUtilities, NearestObject) {
    Scene scene;
    SceneObject& self = Place(scene, "Self", {0, 0, 0});
    Transform& me = self.GetTransform();
    Transform& near1 = Place(scene, "Near1", {2, 0, 0}).GetTransform();
    Transform& near2 = Place(scene, "Near2", {0, 2, 0}).GetTransform(); // the same distance as Near1
    Transform& far = Place(scene, "Far", {5, 0, 0}).GetTransform();
    // For the 2D point (0, 3) this is 1.5 away, all of it in z, while Near2 is 1 away. Near2 wins
    // only because z counts in the distance; measured in x and y alone, this one would be at 0.
    Transform& closeInZ = Place(scene, "CloseInZ", {0, 3, 1.5f}).GetTransform();

    struct Case {
        const char* what;
        Transform* got;
        Transform* want;
    };
    // The searches run while this array is being built, so the loop only compares stored results.
    // The limit is inclusive: Near1 at exactly 2 is found with 2.0 and lost with 1.9.
    const Case cases[] = {
        {"ties keep the earlier", Functions::FindNearest(me, {&far, &near2, &near1}), &near2},
        {"ties keep the earlier, other order", Functions::FindNearest(me, {&near1, &near2}), &near1},
        {"never itself", Functions::FindNearest(me, {&me, &far}), &far},
        {"only itself", Functions::FindNearest(me, {&me}), nullptr},
        {"empty list", Functions::FindNearest(me, {}), nullptr},
        {"exclusions", Functions::FindNearest(me, {&near1, &near2, &far}, {&near1, &near2}), &far},
        {"null entries are skipped", Functions::FindNearest(me, {nullptr, &far, nullptr}), &far},
        {"from a point, itself allowed", Functions::FindNearest(Vec3(0, 0, 0), {&far, &me}), &me},
        {"a 2D point is at z 0", Functions::FindNearest(Vec2(0, 3), {&closeInZ, &near2}), &near2},
        {"within the x-y limit", Functions::FindNearest(me, {&far, &near1}, 2.0f), &near1},
        {"beyond the x-y limit", Functions::FindNearest(me, {&far, &near1}, 1.9f), nullptr},
        // 3.35 away in space, 3.0 in x-y: the limit measures x and y only.
        {"limit ignores z", Functions::FindNearest(me, {&closeInZ}, 3.0f), &closeInZ},
        {"limit ignores z, too far", Functions::FindNearest(me, {&closeInZ}, 2.99f), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }

    // The component form searches the transforms of the listed components.
    Marker& onSelf = self.AddComponent<Marker>();
    Marker& onNear1 = near1.Object().AddComponent<Marker>();
    Marker& onFar = far.Object().AddComponent<Marker>();
    // The nearest is listed last, so taking the first acceptable entry would fail. The marker on
    // Self is passed over because its transform is the one searched from.
    EXPECT_EQ(Functions::FindNearest<Marker>(me, {&onSelf, &onFar, &onNear1}), &onNear1);
    EXPECT_EQ(Functions::FindNearest<Marker>(me, {&onSelf, &onFar, &onNear1}, {&onNear1}), &onFar);
    EXPECT_EQ(Functions::FindNearest<Marker>(me, {&onSelf}), nullptr);

    EXPECT_TRUE(Functions::GetAllTemplates("Levels").empty());
    EXPECT_TRUE(Functions::GetAllTemplatesWithComponent<Marker>("Levels").empty());
}

TEST(SceneUtilities, SortOrderShiftOfAListOfRenderers) {
    Scene scene;
    MeshRenderer& a = Place(scene, "A", {}).AddComponent<MeshRenderer>();
    MeshRenderer& b = Place(scene, "B", {}).AddComponent<MeshRenderer>();
    MeshRenderer& untouched = Place(scene, "C", {}).AddComponent<MeshRenderer>();
    // Starting from 4 shows that the amount is added and not assigned: 4 + 3 gives 7, where an
    // assignment would give 3.
    b.sortingOrder = 4;
    Functions::ChangeLayerForAll(std::vector<MeshRenderer*>{&a, nullptr, &b}, 3);
    EXPECT_EQ(a.sortingOrder, 3);
    EXPECT_EQ(b.sortingOrder, 7);
    EXPECT_EQ(untouched.sortingOrder, 0);

    // Back down again through checked references; a destroyed renderer is skipped.
    std::vector<Ref<MeshRenderer>> refs{&a, &b, &untouched};
    // From here on the reference named untouched must not be read, so only the other two are
    // checked below.
    scene.DestroyImmediate(untouched.Object());
    Functions::ChangeLayerForAll(refs, -3);
    EXPECT_EQ(a.sortingOrder, 0);
    EXPECT_EQ(b.sortingOrder, 4);
}

TEST(SceneUtilities, VisibilityOfARendererInTheCameraView) {
    Scene scene;
    // A portrait screen, 1080 / 1920 = 0.5625 as wide as it is high, sets where the side edges of
    // the view fall. The last two cases depend on it: a box at x 3.3 spans 2.8 to 3.8 and crosses
    // the edge, one at 4.0 spans 3.5 to 4.5 and is wholly outside.
    Input::SetScreenSize(1080, 1920);
    Camera& camera = Place(scene, "Camera", {0, 0, 0}).AddComponent<Camera>();
    camera.farClip = 100;
    struct Case {
        const char* where;
        Vec3 at;
        bool visible;
    };
    for (Case c : {Case{"straight ahead", {0, 0, 10}, true}, Case{"behind", {0, 0, -10}, false},
                   Case{"far off to the side", {40, 0, 10}, false}, Case{"beyond the far plane", {0, 0, 150}, false},
                   Case{"over the side edge", {3.3f, 0, 10}, true}, Case{"just past the side edge", {4.0f, 0, 10}, false}}) {
        SCOPED_TRACE(c.where);
        SceneObject& o = Place(scene, c.where, c.at);
        MeshRenderer& r = o.AddComponent<MeshRenderer>(); // a unit box: half a unit each way
        EXPECT_EQ(Functions::IsObjectVisible(camera, r), c.visible);
        scene.DestroyImmediate(o);
    }
    // The screen size belongs to Input and not to the scene, so it would otherwise carry over into
    // later tests.
    Input::Reset();
}

TEST(ComponentGuid, RandomIdsAreKeptUntilRegenerated) {
    ComponentGUID guid;
    guid.sourceType = ComponentGUID::IdSourceType::Random;
    // No random id exists yet, so this call makes one, 32 lowercase hex digits, and uses it as the
    // id. The second call finds it there and leaves it alone, which keeps an id stable over
    // repeated updates.
    guid.UpdateGUID();
    EXPECT_TRUE(std::regex_match(guid.id, std::regex("[0-9a-f]{32}"))) << guid.id;
    EXPECT_EQ(guid.id, guid.randomId);
    std::string first = guid.id;

    guid.UpdateGUID();
    EXPECT_EQ(guid.id, first); // kept

    guid.RenerateGUID();
    EXPECT_NE(guid.id, first); // replaced
    EXPECT_EQ(guid.id, guid.randomId);
    EXPECT_FALSE(guid.ErrorVisible());
}

TEST(ComponentGuid, TemplateAndNoneSources) {
    ComponentGUID fromTemplate;
    fromTemplate.sourceType = ComponentGUID::IdSourceType::Template;
    fromTemplate.templateId = "0123456789abcdef0123456789abcdef";
    // A leftover random id, unlike the template's, shows that the source type decides which one is
    // used. Regenerating then empties it, while the id stays the template's.
    fromTemplate.randomId = "ffffffffffffffffffffffffffffffff";
    fromTemplate.UpdateGUID();
    EXPECT_EQ(fromTemplate.id, fromTemplate.templateId);
    fromTemplate.RenerateGUID();
    EXPECT_EQ(fromTemplate.id, fromTemplate.templateId);
    EXPECT_TRUE(fromTemplate.randomId.empty());

    ComponentGUID none;
    // With no source type set, an update neither changes the id nor makes a random one, and the
    // error shows even though the id has text.
    none.id = "kept";
    none.UpdateGUID();
    EXPECT_EQ(none.id, "kept");
    EXPECT_TRUE(none.randomId.empty());
    EXPECT_TRUE(none.ErrorVisible());
}

TEST(ComponentGuid, SeededGeneratorRepeatsItsIds) {
    // The generator is reached through static calls and shared by all components, so any id drawn
    // between a seeding and its NewRandomId would shift the sequence and break the comparison.
    ComponentGUID::SeedGenerator(7);
    std::string a = ComponentGUID::NewRandomId();
    ComponentGUID::SeedGenerator(7);
    EXPECT_EQ(ComponentGUID::NewRandomId(), a);
}

TEST(ComponentGuid, ParsesTheUsualFormsAndRejectsOthers) {
    const Guid want = Guid::Parse("00112233445566778899aabbccddeeff");
    EXPECT_EQ(want.ToString(), "00112233445566778899aabbccddeeff");
    // Bytes follow the order of the text: the first two digits are byte 0 and the last two byte
    // 15.
    EXPECT_EQ(want.bytes[0], 0x00);
    EXPECT_EQ(want.bytes[15], 0xff);
    for (const char* text : {"00112233-4455-6677-8899-aabbccddeeff", "{00112233-4455-6677-8899-AABBCCDDEEFF}",
                             "(00112233-4455-6677-8899-aabbccddeeff)", "00112233445566778899AABBCCDDEEFF"}) {
        SCOPED_TRACE(text);
        ComponentGUID g;
        g.id = text;
        EXPECT_EQ(g.GetGuid(), want);
    }
    // Among these are 31 and 33 digits, a single hyphen, a letter past f, braces round the form
    // without hyphens, and 32 digits whose first hyphen comes one place early. Counting digits
    // after stripping punctuation would wrongly accept several of them.
    for (const char* text : {"", "not a guid", "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                             "0011223344556677-8899aabbccddeeff", "00112233-4455-6677-8899-aabbccddeefg",
                             "{00112233445566778899aabbccddeeff}", "0011223-34455-6677-8899-aabbccddeeff"}) {
        SCOPED_TRACE(text);
        ComponentGUID g;
        g.id = text;
        // The text is only parsed here: assigning a malformed id does not throw, asking for its
        // Guid does.
        EXPECT_THROW(g.GetGuid(), std::invalid_argument);
    }
}

TEST(ComponentGuid, ReadsItsFieldsFromData) {
    ComponentGUID g;
    ReadContext ctx;
    ctx.file = "test.json";
    // The enum is read by its enumerator's name, and a name it does not have raises DataError, as
    // the second read shows.
    ReadFields(FieldsOf<ComponentGUID>(), Json::parse(R"({"sourceType": "Template", "templateId": "abc"})"), &g, ctx);
    EXPECT_EQ(g.sourceType, ComponentGUID::IdSourceType::Template);
    EXPECT_EQ(g.templateId, "abc");
    EXPECT_THROW(ReadFields(FieldsOf<ComponentGUID>(), Json::parse(R"({"sourceType": "Sometimes"})"), &g, ctx),
                 DataError);

    // The attribute's filter is the list it was given, in its order; without one, empty.
    using Needs = RequireECSComponentAttribute<Marker, Other>;
    // Checked at compile time. The order of the arguments is part of a TypeList's type, so the
    // same two components swapped make a different filter.
    static_assert(std::is_same_v<Needs::filter, TypeList<Marker, Other>>);
    static_assert(!std::is_same_v<Needs::filter, TypeList<Other, Marker>>);
    static_assert(std::is_same_v<RequireECSComponentAttribute<>::filter, TypeList<>>);
}
