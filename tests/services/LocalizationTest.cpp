/*
 * Checks the localization services from the table parser up to labels in a running scene. The
 * plain tests call the parser, the formatter and the scene loader directly, while the fixture
 * tests write CSV files under a temporary data root and let LocalizationManager load them on
 * lookup. Choosing a language raises LocalizationChanged, which LocalizationSync answers by
 * setting the font and LocalizedText by writing to the label on its object. The manager, the
 * resource root, the language override and the log sink are shared by the whole process, so the
 * fixture sets them up and puts them back around each of its tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "services/LocalizationManager.h"
#include "services/LocalizationSync.h"
#include "services/LocalizedText.h"
#include "services/RegisterStoreAndText.h"
#include "services/TextTarget.h"

using namespace Dravik;
using namespace Dravik::Localization;
namespace fs = std::filesystem;

namespace {

// Lives at namespace scope so that the free function CountChange can reach it. The value carries
// over between tests, which is why SetUp clears it.
int changes = 0;
void CountChange() {
    ++changes;
}

// A label that records what localization asks of it.
struct FakeLabel : Component, ITextTarget {
    DRAVIK_COMPONENT(FakeLabel)
public:
    // The starting text and font match no table cell or font path used here, so a label that was
    // never written can be told from one that was refreshed.
    std::string text = "(scene text)";
    std::string font = "(scene font)";
    // Counts calls rather than changes, so a refresh that writes the same text again still shows.
    int sets = 0;
    void SetText(std::string_view t) override {
        text = t;
        ++sets;
    }
    // Keeps the path as handed over and loads nothing, so tests can compare it with the form
    // "Fonts/NotoSans", without an extension.
    void SetFont(const std::string& path) override { font = path; }
};

// Table resources in a temporary data folder, the log, and a clean localization state.
class LocalizationFixture : public ::testing::Test {
protected:
    // The counter is subscribed once here and survives LocalizationManager::Reset, so tests may
    // reset the manager midway and go on counting.
    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/dravik_l10n_XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "Localization");
        fs::create_directories(root / "Fonts");
        // Fonts are looked up as files below the root, so the two named by the tests are copied
        // in. copy_file throws if the source is missing, which fails the test before the root is
        // switched.
        fs::copy_file(fs::path(DataRoot()) / "Fonts/DejaVuSans.ttf", root / "Fonts/DejaVuSans.ttf");
        fs::copy_file(fs::path(DataRoot()) / "Fonts/NotoSans.ttf", root / "Fonts/NotoSans.ttf");
        Resources::SetRoot(root);
        LocalizationManager::Reset();
        changes = 0;
        LocalizationManager::LocalizationChanged.Subscribe(Delegate::From(&CountChange));
        // The sink captures this fixture, so TearDown must put the previous sink back before the
        // object is destroyed. Only error lines are kept, and each is copied because the view
        // belongs to the caller.
        previous = Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    // The scene goes first, so its components unsubscribe while the manager and the sink are still
    // in place. The folder is removed last, once Resources no longer points at it.
    void TearDown() override {
        scene.reset();
        LocalizationManager::LocalizationChanged.Unsubscribe(Delegate::From(&CountChange));
        LocalizationManager::Reset();
        Log::SetSink(previous);
        Application::SetLanguageOverride("");
        Resources::SetRoot(DataRoot());
        fs::remove_all(root);
    }
    // The fallback is relative, so without DRAVIK_DATA the tests have to be started from the
    // folder that contains "data".
    static std::string DataRoot() {
        const char* d = std::getenv("DRAVIK_DATA");
        return d ? d : "data";
    }
    // Writing to an existing name replaces that table. The temporary stream closes at the end of
    // the statement, so the file is complete when this returns, and binary mode keeps line ends
    // exactly as given.
    void Table(const std::string& name, const std::string& text) {
        std::ofstream(root / "Localization" / name, std::ios::binary) << text;
    }
    // Goes through LanguageFromLocale instead of setting a language name, so the mapping from a
    // locale such as "uk_UA.UTF-8" is part of what the tests cover.
    void DeviceLocale(const std::string& locale) {
        Application::SetLanguageOverride(Application::LanguageFromLocale(locale));
    }

    fs::path root;
    Log::Sink previous;
    std::vector<std::string> errors;
    // Held by pointer so that a test can destroy the scene midway and look at what is left; it
    // stays null in tests that need none.
    std::unique_ptr<Scene> scene;
};

// The blank after each comma is part of the test data: looking up "retry" gives "Retry" only
// because plain cells are trimmed.
const char* kScreens = "Key, English, Russian\n"
                       "retry, Retry, Ещё раз\n"
                       "start, Start, Старт\n";

} // namespace

// Each case parses into an empty table, indexed by language and then by key, and reads back a
// single cell.
TEST(LocalizationTable, CellsDecodeQuotesMarkersAndLineBreaks) {
    struct Case {
        const char* what;
        std::string table;
        std::string key, language, want;
    };
    const std::string header = "Key,English\n";
    // Upper and lower case matter in the markers. In "k1, one[Newline]k2, two" the capital form
    // ends the row, giving k1 = "one" and k2 = "two", while the lower-case form in "a[newline]b"
    // only puts a line break into the cell. Inside quotes the capital form is a line break too,
    // and the comma after it splits nothing.
    const Case cases[] = {
        {"a quoted cell keeps its comma", header + "k, \"Hello, world\"\n", "k", "English",
         "Hello, world"},
        {"a quoted cell over two lines", header + "k,\"line one\nline two\"\nnext,x\n", "k",
         "English", "line one\nline two"},
        {"the row after it is still a row", header + "k,\"line one\nline two\"\nnext,x\n", "next",
         "English", "x"},
        {"[comma] in a plain cell", header + "k, Hello[comma] world\n", "k", "English",
         "Hello, world"},
        {"[newline] in a plain cell", header + "k, a[newline]b\n", "k", "English", "a\nb"},
        {"[Newline] outside quotes ends the row", header + "k1, one[Newline]k2, two\n", "k2",
         "English", "two"},
        {"... and the first row keeps its cell", header + "k1, one[Newline]k2, two\n", "k1",
         "English", "one"},
        {"[Newline] inside quotes is a line break", header + "k, \"a[Newline]b, c\"\n", "k",
         "English", "a\nb, c"},
        {"header cells are trimmed", "Key ,  English  ,\tRussian \nk, e, r\n", "k", "Russian", "r"},
        {"blank and trailing lines are ignored", "\nKey,English\n\n  \nk,v\n\n\n", "k", "English",
         "v"},
        {"Windows line ends", "Key,English\r\nk, v \r\n", "k", "English", "v"},
        {"two adjacent quotes open a cell with the second one in it", header + "k,\"\"x, y\"\n", "k",
         "English", "x, y"},
        {"a quote that never closes stays", header + "k, say \"hi\n", "k", "English", "say \"hi"},
        // Long cells read in one pass, without recursion per character.
        {"a quoted cell of 60,000 characters", header + "k,\"" + std::string(60000, 'x') + "\"\n", "k",
         "English", std::string(60000, 'x')},
        {"a quoted cell of 100,000 commas", header + "k,\"" + std::string(100000, ',') + "\"\n", "k",
         "English", std::string(100000, ',')},
        {"a quoted cell of 50,000 lines", header + "k,\"" + std::string(50000, '\n') + "v\"\n", "k",
         "English", std::string(50000, '\n') + "v"},
        {"a plain cell of 100,000 markers", header + "k," + [] {
             // Builds 700,000 characters that must decode to 100,000 commas in one cell; a decoded
             // comma must not start a new cell.
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "[comma]";
             return s;
         }() + "\n", "k", "English", std::string(100000, ',')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageTable table;
        ParseTable(c.table, "t.csv", table);
        // ASSERT leaves the whole test at the first failure, so the reads below touch only entries
        // that exist, and the cases after a failed one do not run.
        ASSERT_TRUE(table.contains(c.language));
        ASSERT_TRUE(table[c.language].contains(c.key));
        EXPECT_EQ(table[c.language][c.key], c.want);
    }
    // The data row has two cells against a header of one, yet ParseTable is expected to return
    // without a TableError.
    LanguageTable noLanguages;
    ParseTable("Key\nk, v\n", "t.csv", noLanguages);
    EXPECT_TRUE(noLanguages.empty()) << "a header without languages adds nothing";
}

// ParseTable fills the caller's table row by row, so the rows before the bad one are still there
// after the exception. Rows are counted from 1 with the header included: the second "a" of the
// first case is row 4, and the two-cell row "b,2" of the second is row 3.
TEST(LocalizationTable, ABadRowStopsTheTableAndKeepsTheRowsBefore) {
    struct Case {
        const char* what;
        std::string table;
        std::string message;
    };
    const Case cases[] = {
        {"duplicate key", "Key,English,Russian\na,1,1\nb,2,2\na,3,3\nc,4,4\n",
         "t.csv: row 4 (key \"a\"): the key already has a English translation; expected each key "
         "once per language"},
        {"short row", "Key,English,Russian\na,1,1\nb,2\nc,4,4\n",
         "t.csv: row 3 (key \"b\"): 2 cells; expected 3 (the key and one per language)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageTable table;
        try {
            ParseTable(c.table, "t.csv", table);
            // Reached only if nothing was thrown; without it the message check in the handler
            // would be skipped in silence.
            ADD_FAILURE() << "must stop";
        } catch (const TableError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // In the first case this also shows that the duplicate row did not replace the 1 with its
        // 3. Key "c" follows the bad row in both cases, so it must be absent.
        EXPECT_EQ(table["English"].at("a"), "1");
        EXPECT_FALSE(table["English"].contains("c"));
    }
}

// Ukrainian and Belarusian locales are served by the Russian column, while German and Kazakh ones
// get English.
TEST_F(LocalizationFixture, TheDeviceLanguagePicksTheColumn) {
    struct Case {
        const char* locale;
        const char* want;
    };
    const Case cases[] = {{"uk_UA.UTF-8", "Ещё раз"}, {"be_BY", "Ещё раз"}, {"ru", "Ещё раз"},
                          {"de_DE.UTF-8", "Retry"},   {"kk_KZ", "Retry"},   {"en_US", "Retry"}};
    Table("Screens.csv", kScreens);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The device language is chosen only when the tables load, so without a reset the choice
        // made for the previous locale would stay.
        LocalizationManager::Reset();
        changes = 0;
        DeviceLocale(c.locale);
        EXPECT_EQ(LocalizationManager::Localize("retry"), c.want);
        EXPECT_EQ(changes, 2) << "once for English while loading, once for the device";
        // Compares Localize with the cell of the current language, so this check needs no expected
        // text per locale.
        EXPECT_EQ(LocalizationManager::Localize("start"),
                  LocalizationManager::GetValue("start", LocalizationManager::Language()));
        EXPECT_EQ(changes, 2) << "later lookups change nothing";
    }
}

// Tables are merged per language, so a key has to be unique for a language over all files, not
// just within one. The error names b.csv, which shows that a.csv had been read before it.
TEST_F(LocalizationFixture, TablesMergeAndADuplicateAcrossThemStopsTheLoad) {
    Table("a.csv", kScreens);
    Table("b.csv", "Key,Russian\ncontinue,Продолжить\n");
    DeviceLocale("ru_RU");
    EXPECT_EQ(LocalizationManager::Localize("continue"), "Продолжить");
    EXPECT_EQ(LocalizationManager::Localize("retry"), "Ещё раз");
    // The entries counted are languages: b.csv adds to the Russian column that a.csv started and
    // brings no third one.
    EXPECT_EQ(LocalizationManager::Dictionary().size(), 2u);

    LocalizationManager::Reset();
    changes = 0;
    // "retry" already has its Russian text from a.csv, so row 3 is the bad one. "continue" comes
    // before it and "later" after it, which lets the checks below see where the load stopped.
    Table("b.csv", "Key,Russian\ncontinue,Продолжить\nretry,Снова\nlater,Потом\n");
    try {
        LocalizationManager::Localize("retry");
        ADD_FAILURE() << "a key twice for Russian must stop the load";
    } catch (const TableError& e) {
        EXPECT_STREQ(
            e.what(),
            "Localization/b.csv: row 3 (key \"retry\"): the key already has a Russian translation; "
            "expected each key once per language");
    }
    EXPECT_EQ(LocalizationManager::Language(), "English") << "the device's language was not chosen";
    // A successful load raises two changes, as the device language test counts; here the exception
    // comes before either.
    EXPECT_EQ(changes, 0);
    // The rows before the bad one stay, and the table is not read again.
    EXPECT_EQ(LocalizationManager::Localize("retry"), "Retry");
    // The language is given explicitly because the current one is still English, where "continue"
    // has no text.
    EXPECT_EQ(LocalizationManager::GetValue("continue", "Russian"), "Продолжить");
    EXPECT_THROW(LocalizationManager::GetValue("later", "Russian"), KeyNotFoundError);
}

// The language is checked before the key. With no tables the message therefore names English and
// not "retry", and only once the column exists does the message name the key.
TEST_F(LocalizationFixture, MissingLanguagesAndKeysAreKeyNotFoundErrors) {
    try {
        LocalizationManager::Localize("retry");
        ADD_FAILURE();
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "Language(Column) not found: English") << "no table at all";
    }
    // The manager is not reset between the failed lookup and this table, so the next lookup has to
    // find the new file by itself.
    Table("Screens.csv", kScreens);
    EXPECT_EQ(LocalizationManager::Localize("retry"), "Retry")
        << "an empty table is loaded again at the next lookup";
    try {
        LocalizationManager::Localize("nope");
        ADD_FAILURE();
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "Translation(value) not found: nope");
    }
    EXPECT_THROW(LocalizationManager::GetValue("retry", "German"), KeyNotFoundError);
}

// Placeholders are matched by number, so arguments may be reordered or repeated, and doubled
// braces stand for literal ones: "{{0}} {0}" with "x" gives "{0} x".
TEST(LocalizationFormat, NumberedPlaceholders) {
    EXPECT_EQ(FormatComposite("Level {0}", {"3"}), "Level 3");
    EXPECT_EQ(FormatComposite("{1} of {0}, {1}", {"a", "b"}), "b of a, b");
    EXPECT_EQ(FormatComposite("{{0}} {0}", {"x"}), "{0} x");
    // There is one argument, so 0 is the only valid index and "{1}" is out of range. The others
    // are a name, an unclosed brace, a stray closing brace and an empty placeholder.
    for (const char* bad : {"{1}", "{x}", "{0", "a}", "{}"})
        EXPECT_THROW(FormatComposite(bad, {"v"}), std::invalid_argument) << bad;
}

// The game's own tables hold every text the screens need, in both languages.
TEST(LocalizationData, TheGameTablesCoverEveryScreenText) {
    // A plain test has no temporary root, so it points Resources at the real data folder itself,
    // with the same fallback as DataRoot().
    Resources::SetRoot(std::getenv("DRAVIK_DATA") ? std::getenv("DRAVIK_DATA") : "data");
    LocalizationManager::Reset();
    // Overriding the language makes the result independent of the machine's locale; German falls
    // back to English, so the lookup gives "Level 3".
    Application::SetLanguageOverride("German");
    EXPECT_EQ(LocalizationManager::Localize("level", 3), "Level 3");
    // The list is kept by hand: a key that is new on a screen is checked only after it has been
    // added here.
    const char* keys[] = {"game_title", "tap_to_start",   "start",        "level",
                          "score",      "score_value",    "failed",       "failed_hint",
                          "retry",      "level_complete", "goal",         "continue",
                          "loading",    "hint_hold_drag", "hint_release", "hint_bend",
                          "hint_charge", "hint_tap"};
    for (const char* key : keys) {
        for (const char* language : {"English", "Russian"}) {
            SCOPED_TRACE(std::string(key) + " / " + language);
            // Declared outside the macro, which wraps its statement in a block of its own, so the
            // value can still be examined afterwards.
            std::string value;
            ASSERT_NO_THROW(value = LocalizationManager::GetValue(key, language));
            EXPECT_FALSE(value.empty());
        }
    }
    // Exact texts catch swapped columns, which the non-empty check would let through. This one
    // contains a comma, so it also depends on the cell being quoted or using the [comma] marker.
    EXPECT_EQ(LocalizationManager::GetValue("tap_to_start", "Russian"), "Нажмите, чтобы начать");
    EXPECT_EQ(LocalizationManager::GetValue("hint_hold_drag", "English"), "Hold and drag to run");
    EXPECT_EQ(LocalizationManager::GetValue("loading", "English"), "Loading...");
    LocalizationManager::Reset();
    Application::SetLanguageOverride("");
}

// The font component and two labels in a real scene: the font handler runs first, every
// label takes the new text and font in the same notification.
TEST_F(LocalizationFixture, LabelsFollowTheLanguageAndItsFont) {
    Table("Screens.csv", kScreens);
    DeviceLocale("uk_UA");
    scene = std::make_unique<Scene>();
    auto& sync = scene->CreateObject("Localization").AddComponent<LocalizationSync>();
    // The values are bare names that become paths in the font folder: uk_UA selects Russian,
    // Russian selects "NotoSans", and the labels receive "Fonts/NotoSans".
    sync.dicLangFont = {{"English", "DejaVuSans"}, {"Russian", "NotoSans"}};
    SceneObject& labelObject = scene->CreateObject("Retry Label");
    auto& label = labelObject.AddComponent<FakeLabel>();
    labelObject.AddComponent<LocalizedText>().LocalizationKey = "retry";
    SceneObject& textObject = scene->CreateObject("Start Label");
    // A real Text instead of FakeLabel, as LocalizedText has to reach either kind of label on its
    // own object.
    auto& text = textObject.AddComponent<Text>();
    textObject.AddComponent<LocalizedText>().LocalizationKey = "start";
    SceneObject& brokenObject = scene->CreateObject("Broken Label");
    auto& broken = brokenObject.AddComponent<FakeLabel>();
    brokenObject.AddComponent<LocalizedText>().LocalizationKey = "missing";

    // Components start in this frame, which is why their keys and the font dictionary could still
    // be assigned after AddComponent.
    scene->RunFrame(0.02f);
    EXPECT_EQ(label.text, "Ещё раз");
    EXPECT_EQ(label.font, "Fonts/NotoSans");
    EXPECT_EQ(text.GetText(), "Старт");
    EXPECT_EQ(text.font.Path(), "Fonts/NotoSans");
    EXPECT_EQ(broken.text, "(scene text)")
        << "a failed lookup leaves the label as the scene made it";
    EXPECT_EQ(broken.font, "(scene font)");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Translation(value) not found: missing"), std::string::npos)
        << errors[0];

    // Taken as a base because the test does not fix how often the first frame writes the text.
    int sets = label.sets;
    // No frame runs before the checks, so the font switch and the label refreshes have to happen
    // inside this call.
    LocalizationManager::SetLanguage("English");
    EXPECT_EQ(LocalizationManager::CurFont(), "Fonts/DejaVuSans");
    EXPECT_EQ(label.text, "Retry");
    EXPECT_EQ(label.font, "Fonts/DejaVuSans");
    EXPECT_EQ(text.GetText(), "Start");
    EXPECT_EQ(label.sets, sets + 1);
    LocalizationManager::SetLanguage("English");
    EXPECT_EQ(label.sets, sets + 2) << "writing the same language refreshes again";
    EXPECT_EQ(broken.sets, 0) << "a label whose first lookup failed does not listen";

    // A language without a column: the label keeps its text, the others go on.
    errors.clear();
    // German gets a font but has no table column. Without the font, LocalizationSync would log a
    // line too, and the count below would not be just the two working labels.
    sync.dicLangFont["German"] = "DejaVuSans";
    LocalizationManager::SetLanguage("German");
    EXPECT_EQ(label.text, "Retry");
    EXPECT_EQ(errors.size(), 2u) << "one line per label that could not refresh";

    // Destroyed labels and the font component stop listening.
    size_t handlers = LocalizationManager::LocalizationChanged.HandlerCount();
    // Only the two labels that listen are destroyed here, so exactly two handlers go. The
    // references label and text are dangling from here on.
    scene->DestroyImmediate(labelObject);
    scene->DestroyImmediate(textObject);
    EXPECT_EQ(LocalizationManager::LocalizationChanged.HandlerCount(), handlers - 2);
    scene.reset();
    EXPECT_EQ(LocalizationManager::LocalizationChanged.HandlerCount(), 2u)
        << "the do-nothing handler and the counter";
}

// A rejected name clears the current font and logs one line with the component, the dictionary
// entry and the reason.
TEST_F(LocalizationFixture, FontNamesStayInsideTheFontFolder) {
    scene = std::make_unique<Scene>();
    auto& sync = scene->CreateObject("Localization").AddComponent<LocalizationSync>();
    // Starts the component so that it hears SetLanguage. Its dictionary is still empty, and
    // anything logged about that is dropped by the clear in the loop.
    scene->RunFrame(0.02f);
    struct Case {
        const char* name;
        const char* expect; // in the error line
    };
    // "sub/../../x" begins inside the folder, but the first ".." only leaves "sub" and the second
    // leaves the font folder, so looking at the start of a name is not enough.
    const Case cases[] = {
        {"../Localization/Screens", "would leave the folder"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans", "is absolute"},
        {"..\\DejaVuSans", "contains a backslash"},
        {"sub/../../x", "would leave the folder"},
        {"", "is empty"},
        {"NoSuchFont", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid font is put in place first, so an empty one afterwards comes from this case and
        // not from the one before.
        LocalizationManager::SetCurFont("Fonts/DejaVuSans");
        errors.clear();
        sync.dicLangFont = {{"English", c.name}};
        // The language stays English from one case to the next; the cases still work because
        // writing the same language notifies again.
        LocalizationManager::SetLanguage("English");
        EXPECT_EQ(LocalizationManager::CurFont(), "")
            << "no font rather than a font from elsewhere";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("LocalizationSync on \"Localization\": dicLangFont[\"English\"]"),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
    }
    // A language without a font keeps the current one, with one line saying so.
    LocalizationManager::SetCurFont("Fonts/DejaVuSans");
    errors.clear();
    // The dictionary from the last case has an entry for English only. Unlike a bad name, a
    // missing entry leaves the current font alone.
    LocalizationManager::SetLanguage("Russian");
    EXPECT_EQ(LocalizationManager::CurFont(), "Fonts/DejaVuSans");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("dicLangFont has no font for Russian"), std::string::npos)
        << errors[0];
}

// Scene files name the font component with its dictionary and labels with their key.
TEST(LocalizationSceneFile, ComponentsLoadFromAFileAndABadDictionaryIsOneLine) {
    // Scene files name components by type, so the types have to be registered before LoadJson can
    // create them.
    Dravik::Source::RegisterSaveAndLocalizationComponents();
    Scene scene;
    Json good = Json::parse(R"({"objects": [
        {"name": "Localization", "components": [
            {"type": "LocalizationSync", "dicLangFont": {"English": "DejaVuSans", "Russian": "NotoSans"}}]},
        {"name": "Title", "components": [{"type": "LocalizedText", "LocalizationKey": "game_title"}]},
        {"name": "Services", "components": [{"type": "ProcessorSaveLoad"}]}]})");
    LoadResult loaded = SceneFile::LoadJson(scene, good, "scenes/menu.json");
    ASSERT_TRUE(loaded) << loaded.error;
    auto* sync = scene.FindFirst<LocalizationSync>();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->dicLangFont.at("Russian"), "NotoSans");
    EXPECT_EQ(scene.FindFirst<LocalizedText>()->LocalizationKey, "game_title");

    // Saves just the object with the font component, which is why all the indexes below are 0.
    Json saved = SceneFile::Save({&sync->Object()});
    EXPECT_EQ(saved["objects"][0]["components"][0]["dicLangFont"],
              (Json{{"English", "DejaVuSans"}, {"Russian", "NotoSans"}}));

    Json bad = Json::parse(R"({"objects": [{"name": "Localization", "components": [
        {"type": "LocalizationSync", "dicLangFont": {"English": 3}}]}]})");
    // A second scene keeps the failed load apart from the components loaded above. The failure
    // comes back as a result, not as an exception.
    Scene other;
    LoadResult failed = SceneFile::LoadJson(other, bad, "scenes/menu.json");
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.error.find("scenes/menu.json"), std::string::npos) << failed.error;
    EXPECT_NE(failed.error.find("dicLangFont"), std::string::npos) << failed.error;
    EXPECT_NE(failed.error.find("text for \"English\""), std::string::npos) << failed.error;
    EXPECT_EQ(failed.error.find('\n'), std::string::npos);
}
