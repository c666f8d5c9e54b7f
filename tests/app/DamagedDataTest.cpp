// The game started on a damaged copy of its data folder, as a designer or a player would
// start it: every kind of damage stops the start with exit 1 and one line naming the
// file, the object and the field, whichever level or resource holds it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A private copy of the data for one case: d holds the data, s the saves and out.txt the output of
// the run. The process id keeps parallel test processes apart, but two copies alive in one process
// would share the same root, so one must be destroyed before the next is made.
struct DataCopy {
    fs::path root;
    DataCopy() {
        root = fs::temp_directory_path() / ("dravik_damaged_" + std::to_string(::getpid()));
        // A killed run with the same process id may have left this folder behind, and the copy
        // below would fail on its files.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(DRAVIK_TEST_DATA_DIR, root / "d", fs::copy_options::recursive);
    }
    ~DataCopy() { fs::remove_all(root); }
    fs::path File(const std::string& rel) const { return root / "d" / rel; }
    // Throws on text that is not valid JSON, so it suits files that are still intact.
    Json Read(const std::string& rel) const { return Json::parse(std::ifstream(File(rel))); }
    // Rewrites the whole file with its keys sorted and one space of indent. Damage that searches
    // for exact text therefore works on the file as copied, through ReadText.
    void Write(const std::string& rel, const Json& j) const { std::ofstream(File(rel)) << j.dump(1); }
    void WriteText(const std::string& rel, const std::string& text) const { std::ofstream(File(rel)) << text; }
    std::string ReadText(const std::string& rel) const {
        std::stringstream ss;
        ss << std::ifstream(File(rel)).rdbuf();
        return ss.str();
    }
};

// The first object (depth first) that has a component of this type.
Json* FindWith(Json& objects, const std::string& type) {
    // The result points into the tree that was passed in, so a caller can edit the object in
    // place. An object is tested before its children, and null means that no object matched.
    for (Json& o : objects) {
        // value() returns a copy, which is enough for looking; an edit made through c would be
        // lost.
        for (Json& c : o.value("components", Json::array()))
            if (c["type"] == type) return &o;
        if (o.contains("children"))
            if (Json* found = FindWith(o["children"], type)) return found;
    }
    return nullptr;
}
// Drops every matching object at any depth, together with its whole subtree.
void RemoveWith(Json& objects, const std::string& type) {
    Json kept = Json::array();
    for (Json& o : objects) {
        bool has = false;
        for (Json& c : o.value("components", Json::array())) has = has || c["type"] == type;
        if (has) continue;
        // Has to run before push_back, which copies o as it is at that moment.
        if (o.contains("children")) RemoveWith(o["children"], type);
        kept.push_back(o);
    }
    objects = kept;
}
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct StartResult {
    // Outside the 0 to 255 range of real exit codes, so a shell that did not exit normally cannot
    // pass for an expected result.
    int exitCode = -1;
    std::string output;
};
StartResult Start(const DataCopy& data) {
    const fs::path out = data.root / "out.txt";
    // The dummy driver removes the need for a sound device, and a hung start ends after 120
    // seconds with timeout's code 124, which no test expects. 2>&1 has to follow the file
    // redirection, or standard error would not reach out.txt.
    const std::string command = "SDL_AUDIODRIVER=dummy timeout 120 \"" + std::string(DRAVIK_EXECUTABLE) +
                                "\" --headless --frames 2 --data \"" + (data.root / "d").string() + "\" --save-dir \"" +
                                (data.root / "s").string() + "\" > \"" + out.string() + "\" 2>&1";
    StartResult r;
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code itself, so it must be unpacked before it
    // is compared.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream ss;
    ss << std::ifstream(out).rdbuf();
    r.output = ss.str();
    return r;
}

} // namespace

TEST(DamagedData, EveryDamageStopsTheStartWithOneLineNamingFileObjectAndField) {
    using Damage = std::function<void(const DataCopy&)>;
    // Each row needs all four texts, padded with "". A shorter list would leave null pointers, and
    // the loop below reads the first character of each entry.
    const struct {
        const char* what;
        Damage damage;
        const char* mustContain[4];
    } cases[] = {
        {"a game scene without its UI",
         [](auto& d) {
             Json s = d.Read("scenes/game.json");
             RemoveWith(s["objects"], "MonoUI");
             d.Write("scenes/game.json", s);
         },
         {"scenes/game.json", "object \"Game\"", "component LayerDefault", "needs a MonoUI"}},
        {"a game scene without its Ball",
         [](auto& d) {
             Json s = d.Read("scenes/game.json");
             RemoveWith(s["objects"], "MonoBallController");
             d.Write("scenes/game.json", s);
         },
         {"scenes/game.json", "component LayerDefault", "needs a MonoBallController", ""}},
        {"a level manager without its level holder",
         [](auto& d) {
             Json s = d.Read("scenes/game.json");
             // Works on the components inside s, not on a copy. Erasing a key that a component
             // lacks does nothing, so the component that holds the field need not be picked out.
             for (Json& c : (*FindWith(s["objects"], "LayerDefault"))["components"]) c.erase("levelHolder");
             d.Write("scenes/game.json", s);
         },
         {"scenes/game.json", "object \"Game\"", "field \"levelHolder\"", "required"}},
        {"an empty panel sound", [](auto& d) { d.WriteText("sounds/panel_show.wav", ""); },
         {"DataGameMain", "field \"audioOnPanelShow.clip\"", "not a WAV file", ""}},
        {"a panel sound that is text", [](auto& d) { d.WriteText("sounds/panel_show.wav", "not a sound"); },
         {"DataGameMain", "field \"audioOnPanelShow.clip\"", "panel_show.wav", "not a WAV file"}},
        {"a level without goal gates",
         [](auto& d) {
             Json l = d.Read("levels/level_01.json");
             RemoveWith(l["objects"], "MonoGatesController");
             d.Write("levels/level_01.json", l);
         },
         {"levels/level_01.json", "MonoGatesController", "goal gates", ""}},
        {"gates at 1e39, in the last level",
         [](auto& d) {
             // 1e39 is an ordinary double, so it survives the JSON round trip, yet it lies beyond
             // the largest float, about 3.4e38.
             Json l = d.Read("levels/level_12.json");
             (*FindWith(l["objects"], "MonoGatesController"))["position"] = {0, 0, 1e39};
             d.Write("levels/level_12.json", l);
         },
         {"levels/level_12.json", "object \"Level/Gates\"", "field \"position\"", "between"}},
        {"ballSpeed 1e300",
         [](auto& d) {
             Json g = d.Read("DataGameMain.json");
             // Still finite as a double, so dump() writes it as a number.
             g["ballSpeed"] = 1e300;
             d.Write("DataGameMain.json", g);
         },
         {"DataGameMain", "field \"ballSpeed\"", "between", ""}},
        {"ballSpeed 1e999",
         [](auto& d) {
             // Edited as text because 1e999 overflows a double and cannot be held as a finite JSON
             // number.
             std::string t = d.ReadText("DataGameMain.json");
             // 15 is the length of the searched text. If the shipped value changes and the text is
             // not found, replace throws, so the case cannot run on undamaged data unnoticed.
             t.replace(t.find("\"ballSpeed\": 20"), 15, "\"ballSpeed\": 1e999");
             d.WriteText("DataGameMain.json", t);
         },
         {"DataGameMain", "field \"ballSpeed\"", "too large", ""}},
        {"layer 1099511627776",
         [](auto& d) {
             Json l = d.Read("levels/level_01.json");
             // This is 2 to the power 40, whose low 32 bits are all zero: cut down to an int it
             // would become 0, a layer within the range.
             l["objects"][0]["children"][0]["layer"] = 1099511627776LL;
             d.Write("levels/level_01.json", l);
         },
         {"levels/level_01.json", "object \"Level/Floor\"", "field \"layer\"", "0..31"}},
        {"a font cut to 1,024 bytes",
         [](auto& d) { fs::resize_file(d.File("Fonts/DejaVuSans-Bold.ttf"), 1024); },
         {"scenes/game.json", "field \"font\"", "DejaVuSans-Bold.ttf", "not a readable TrueType font"}},
        {"a position 100,000 lists deep",
         [](auto& d) {
             std::string t = d.ReadText("levels/level_03.json");
             // The added "x": [ takes over the rest of the original list and its closing bracket,
             // so the text stays well formed and depth is its one fault.
             t.replace(t.find("\"position\": ["), 13, "\"position\": " + Repeat("[", 100000) + "0" + Repeat("]", 100000) + ", \"x\": [");
             d.WriteText("levels/level_03.json", t);
         },
         {"levels/level_03.json", "nested more than 128 deep", "", ""}},
        {"children 20,000 deep in the scene",
         [](auto& d) {
             std::string t = d.ReadText("scenes/game.json");
             // Each repeat opens an object and a list, so 20,000 repeats nest 40,000 levels. The
             // final comma joins them to the first real object.
             t.replace(t.find("\"objects\": ["), 12, "\"objects\": [" + Repeat("{\"name\": \"C\", \"children\": [", 20000) + Repeat("]}", 20000) + ",");
             d.WriteText("scenes/game.json", t);
         },
         {"scenes/game.json", "nested more than 128 deep", "", ""}},
        {"a level that is a pipe",
         [](auto& d) {
             // mkfifo fails if the name is already taken. Opening a pipe for reading blocks while
             // nobody writes to it, so a start that simply opened the level would hang.
             fs::remove(d.File("levels/level_02.json"));
             ::mkfifo(d.File("levels/level_02.json").c_str(), 0600);
         },
         {"levels/level_02.json", "not a regular file", "", ""}},
        {"a level of 5 MB",
         [](auto& d) { std::ofstream(d.File("levels/level_02.json"), std::ios::app) << std::string(5 << 20, ' '); },
         {"levels/level_02.json", "larger than 4 MB", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop so that its destructor clears the folder before the next case
        // copies to the same path.
        DataCopy data;
        c.damage(data);
        const StartResult r = Start(data);
        EXPECT_EQ(r.exitCode, 1) << r.output.substr(0, 600);
        // The start's own line: the last one, and the only one of the game's verdict.
        std::string last = r.output.substr(0, r.output.find_last_not_of('\n') + 1);
        // With trailing newlines already cut, "a\nb\n" has become "a\nb" and yields "b"; a single
        // line is taken whole. Empty output yields an empty string, which fails the prefix check
        // below.
        last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
        EXPECT_EQ(last.rfind("dravik: ", 0), 0u) << last.substr(0, 300);
        // Catches a message that quotes the damaged text back, such as the 100,000 brackets.
        EXPECT_LT(last.size(), 600u) << "one readable line";
        for (const char* part : c.mustContain)
            if (*part) {
                EXPECT_NE(last.find(part), std::string::npos) << "\"" << part << "\" in: " << last.substr(0, 400);
            }
    }
}

// A long table cell, a long quoted cell and the intact data start and play.
TEST(DamagedData, LongTableCellsStillStart) {
    DataCopy data;
    // The leading newline keeps the row apart from a last line that has no line end. The 60,000
    // commas are inside quotes, so they form one cell if the quotes are honoured and a flood of
    // empty cells if not.
    std::ofstream(data.File("Localization/Screens.csv"), std::ios::app)
        << "\nlong_key,\"" << std::string(60000, 'x') << "\",\"" << std::string(60000, ',') << "\"\n";
    const StartResult r = Start(data);
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 600);
    // Ties success to the two frames asked for by --frames 2, which exit code 0 alone would not
    // show.
    EXPECT_NE(r.output.find("\"frames\":2"), std::string::npos) << r.output.substr(0, 600);
}
