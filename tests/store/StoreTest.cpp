/*
 * Runs the preferences store, the tagged save files, the atomic file writer and the binary and
 * Base64 encoders, and compares what they return with the raw files they leave. The fixture points
 * the application's save folder below a new temporary folder, so stores that are reached through
 * static calls work on files a test can also write, damage and list by itself. A log sink collects
 * the lines of the same test, which lets it demand an exact number of reports. Folder and sink are
 * shared by the whole process, so each test puts them back at its end. The encoder tests touch no
 * files and run without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/BinarySerializer.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/SaveFiles.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
namespace fs = std::filesystem;

namespace {

using Testing::ReadAll;
// Puts content on disk behind the store's back, which is how the tests make damaged files. The
// stream is a temporary that closes at the end of its statement, so the text is flushed before the
// next store call reads it.
void WriteRaw(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
// Directory iteration has no defined order; the names are sorted so that a test can compare them
// with a literal list. A folder that does not exist makes the iterator throw.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh, not yet existing save folder per test, and the log lines it produced.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's in place, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/dravik_store_XXXXXX";
        base = mkdtemp(pattern);
        // Two missing levels: a store that could create just the last folder would fail at its
        // first write.
        dir = base / "nested" / "saves";
        Application::SetSaveDir(dir.string());
        // The line arrives as a view, so it is copied before it is kept. The level name goes in
        // front, where a test can check it as a prefix.
        previous = Log::SetSink([this](LogLevel level, std::string_view line) {
            lines.push_back(std::string(Log::LevelName(level)) + " " + std::string(line));
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to be gone before the fixture is
        // destroyed; a later log line would otherwise write into a dead vector.
        Log::SetSink(previous);
        Application::SetSaveDir("");
        fs::remove_all(base);
    }
    fs::path base, dir;
    Log::Sink previous;
    std::vector<std::string> lines;
};

} // namespace

// The reads come before the first write on purpose: a missing file has to give false and the
// caller's default. The empty log at the end shows that neither this nor the read of a wrong kind
// counts as damage.
TEST_F(StoreTest, PreferencesPersistInOneFileInAFolderMadeOnDemand) {
    EXPECT_FALSE(PreferencesStore::HasKey("LastLevelIndex"));
    EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex", 7), 7);
    ASSERT_TRUE(PreferencesStore::SetInt("LastLevelIndex", 3));
    ASSERT_TRUE(PreferencesStore::SetInt("Other", -5));
    ASSERT_TRUE(PreferencesStore::SetString("Name", "x"));

    // Parsing the file itself shows that each Set has already reached the disk, with no separate
    // flush.
    Json onDisk = Json::parse(ReadAll(dir / "prefs.json"));
    EXPECT_EQ(onDisk, (Json{{"LastLevelIndex", 3}, {"Other", -5}, {"Name", "x"}}));
    EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex"), 3);
    EXPECT_EQ(PreferencesStore::GetInt("Name", 9), 9) << "text is not an int";

    ASSERT_TRUE(PreferencesStore::DeleteKey("Other"));
    EXPECT_FALSE(PreferencesStore::HasKey("Other"));
    EXPECT_TRUE(PreferencesStore::HasKey("LastLevelIndex"));
    // DeleteAll empties the store but leaves its file in place, as the listing below expects.
    ASSERT_TRUE(PreferencesStore::DeleteAll());
    EXPECT_FALSE(PreferencesStore::HasKey("LastLevelIndex"));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"prefs.json"}) << "no temporary file is left";
    EXPECT_TRUE(lines.empty());
}

// A damaged file is kept aside byte for byte, the store reads as empty, and the next
// write makes a new file without touching the kept copy.
TEST_F(StoreTest, DamagedFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Each content breaks at a different stage: text that is not complete JSON, valid JSON that is
    // no object, a file of zero length (damage, not a new store), and a valid object whose bytes
    // entry is not Base64.
    const Case cases[] = {
        {"truncated", "{\"LastLevelIndex\": 4"},
        {"not an object", "[1, 2, 3]"},
        {"empty", ""},
        {"bad bytes entry", "{\"a\": {\"$bytes\": \"!!!!\"}}"},
    };
    for (const char* file : {"prefs.json", "saves.txt"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.name);
            // Removing the folder also removes the copies kept by the previous case, so the
            // numbering starts at 1 again.
            fs::remove_all(dir);
            lines.clear();
            WriteRaw(dir / file, c.content);
            bool isPrefs = std::string(file) == "prefs.json";

            // A plain read is enough to find the damage and move the file aside.
            if (isPrefs)
                EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex", -1), -1);
            else
                EXPECT_FALSE(SaveFiles::KeyExists("saves.txt?tag=LastLevelIndex"));
            ASSERT_EQ(lines.size(), 1u);
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a prefix test.
            EXPECT_EQ(lines[0].rfind(Log::LevelName(LogLevel::Error), 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(file), std::string::npos);
            EXPECT_NE(lines[0].find(std::string("kept aside as ") + file + ".corrupt-1"),
                      std::string::npos)
                << lines[0];
            EXPECT_EQ(ReadAll(dir / (std::string(file) + ".corrupt-1")), c.content);

            if (isPrefs)
                ASSERT_TRUE(PreferencesStore::SetInt("LastLevelIndex", 2));
            else
                SaveFiles::Save<int>("saves.txt?tag=LastLevelIndex", 2);
            if (isPrefs)
                EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex", -1), 2);
            else
                EXPECT_EQ(SaveFiles::Load<int>("saves.txt?tag=LastLevelIndex"), 2);
            EXPECT_EQ(ReadAll(dir / (std::string(file) + ".corrupt-1")), c.content);

            // A second damage gets the next free name.
            WriteRaw(dir / file, "garbage");
            // The store wrote a good file a moment ago and must still notice the change made
            // outside it. An answer from memory would leave no second copy.
            if (isPrefs)
                PreferencesStore::HasKey("x");
            else
                SaveFiles::LoadFile(file);
            EXPECT_EQ(ReadAll(dir / (std::string(file) + ".corrupt-2")), "garbage");
            // One line per damage: the writes and reads between the two add none.
            EXPECT_EQ(lines.size(), 2u);
        }
    }
}

TEST_F(StoreTest, SaveFileValuesRoundTripByKindAndBytesStayPlainText) {
    // Zero would end a C string and 250 and 255 are not valid UTF-8, so these bytes could not be
    // stored as ordinary JSON text.
    const Bytes blob = {0, 1, 2, 250, 255, 'a'};
    SaveFiles::Save<int>("saves.txt?tag=SaveFileVersion", 1);
    SaveFiles::Save<std::string>("saves.txt?tag=name", "Привет, \"world\"");
    SaveFiles::Save<Bytes>("saves.txt?tag=blob", blob);
    SaveFiles::Save<double>("saves.txt?tag=ratio", 0.25);
    SaveFiles::Save<bool>("saves.txt?tag=flag", true);
    // The same tag in a second file: the 9 here and the 1 above must not overwrite each other.
    SaveFiles::Save<int>("other.txt?tag=SaveFileVersion", 9);

    EXPECT_EQ(SaveFiles::Load<int>("saves.txt?tag=SaveFileVersion"), 1);
    EXPECT_EQ(SaveFiles::Load<std::string>("saves.txt?tag=name"), "Привет, \"world\"");
    EXPECT_EQ(SaveFiles::Load<Bytes>("saves.txt?tag=blob"), blob);
    EXPECT_EQ(SaveFiles::Load<double>("saves.txt?tag=ratio"), 0.25);
    EXPECT_TRUE(SaveFiles::Load<bool>("saves.txt?tag=flag"));
    EXPECT_EQ(SaveFiles::Load<int>("other.txt?tag=SaveFileVersion"), 9);

    Json onDisk = Json::parse(ReadAll(dir / "saves.txt"));
    // Six bytes make two full groups of three, hence eight characters and no padding.
    EXPECT_EQ(onDisk["blob"], (Json{{"$bytes", "AAEC+v9h"}}));
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"other.txt", "saves.txt"}));

    // Failures name the file, the key and what was expected.
    try {
        SaveFiles::Load<int>("saves.txt?tag=missing");
        ADD_FAILURE() << "a missing entry must fail";
    } catch (const SaveError& e) {
        EXPECT_STREQ(e.what(), "saves.txt: entry \"missing\" does not exist");
    }
    // EXPECT_THROW could not look at the message, so the exception is caught by hand; ADD_FAILURE
    // is reached when Load returns normally. The quotes inside the stored text come out escaped in
    // the message.
    try {
        SaveFiles::Load<int>("saves.txt?tag=name");
        ADD_FAILURE() << "text read as an int must fail";
    } catch (const SaveError& e) {
        EXPECT_STREQ(e.what(), "saves.txt: entry \"name\" holds the text \"Привет, \\\"world\\\"\"; expected a whole number from -2147483648 to 2147483647");
    }

    SaveFiles::DeleteKey("saves.txt?tag=name");
    EXPECT_FALSE(SaveFiles::KeyExists("saves.txt?tag=name"));
    EXPECT_TRUE(SaveFiles::KeyExists("saves.txt?tag=blob"));
    SaveFiles::DeleteFile("saves.txt");
    EXPECT_FALSE(SaveFiles::FileExists("saves.txt"));
    EXPECT_NO_THROW(SaveFiles::DeleteFile("saves.txt"));
}

TEST_F(StoreTest, AddressesThatLeaveTheSaveFolderAreRefused) {
    // Refused for different reasons: no tag, an empty tag, no file name, a parent folder, an
    // absolute path, and either kind of slash.
    for (const char* address : {"saves.txt", "../saves.txt?tag=a", "/tmp/x?tag=a", "a/b.txt?tag=a",
                                "a\\b.txt?tag=a", "..?tag=a", "?tag=a", "saves.txt?tag="}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(SaveFiles::Save<int>(address, 1), SaveError);
        // Queries throw as well, so a malformed address is not mistaken for a key that is absent.
        EXPECT_THROW(SaveFiles::KeyExists(address), SaveError);
    }
    // The address is checked before the save folder is made, since even the folder is missing
    // after sixteen refused calls.
    EXPECT_FALSE(fs::exists(dir)) << "nothing was written anywhere";
    EXPECT_FALSE(fs::exists(base / "saves.txt"));
}

// Values given to the writer stay out of the file until Commit, which stores them beside the entry
// saved earlier. Keys are listed in sorted order, and a closed writer throws on a further Write.
TEST_F(StoreTest, WriterCommitsAllEntriesAtOnceAndKeepsTheOthers) {
    SaveFiles::Save<int>("saves.txt?tag=kept", 5);
    SaveWriter writer("saves.txt");
    writer.Write<int>("a", 1);
    writer.Write<std::string>("b", "two");
    EXPECT_FALSE(SaveFiles::KeyExists("saves.txt?tag=a")) << "nothing is written before the commit";
    writer.Commit();
    writer.Close();
    SaveData d = SaveFiles::LoadFile("saves.txt");
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"a", "b", "kept"}));
    EXPECT_EQ(d.Get<std::string>("b"), "two");
    EXPECT_THROW(writer.Write<int>("c", 3), SaveError);
}

TEST_F(StoreTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(Store::WriteFileAtomic(dir / "saves.txt", "old", error)) << error;
    ASSERT_TRUE(Store::WriteFileAtomic(dir / "saves.txt", "new", error)) << error;
    EXPECT_EQ(ReadAll(dir / "saves.txt"), "new");

    // A folder in the way makes the rename fail after the temporary file was written.
    fs::create_directories(dir / "blocked" / "inside");
    EXPECT_FALSE(Store::WriteFileAtomic(dir / "blocked", "data", error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    // The temporary file would show up here as a third name if the failed rename had left it
    // behind.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"blocked", "saves.txt"}));
    EXPECT_EQ(ReadAll(dir / "saves.txt"), "new");
}

TEST(BinarySerializer, RoundTripsSaveDataWithBytesAndRejectsBadInput) {
    SaveData d;
    d.Set<int>("SaveFileVersion", 1);
    d.Set<std::string>("guid", "0123abcd");
    // 0xc1 is refused below as a whole input, but inside a blob it is plain data and has to
    // survive.
    d.Set<Bytes>("blob", Bytes{0, 0xc1, 0xff});
    d.Set<double>("ratio", -1.5);
    Bytes bytes = BinarySerializer::ToBytes(d.Entries());
    SaveData back = SaveData::FromJson(BinarySerializer::FromBytes(bytes));
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.Get<Bytes>("blob"), (Bytes{0, 0xc1, 0xff}));

    Bytes truncated(bytes.begin(), bytes.end() - 2);
    // A complete value followed by one more byte: the decoder must use up its whole input, not
    // stop at the first value.
    Bytes trailing = bytes;
    trailing.push_back(0x01);
    // A million nested one-element lists: refused with a line, not a stack overflow.
    Bytes deep(1'000'000, 0x91);
    deep.push_back(0x01);
    // Exactly at the limit: 32 nested lists are accepted, so the refusal starts at the 33rd.
    Bytes nested32(32, 0x91);
    nested32.push_back(0x01);
    EXPECT_NO_THROW(BinarySerializer::FromBytes(nested32));
    for (const Bytes& bad : {Bytes{}, truncated, trailing, Bytes{0xc1}, deep}) {
        EXPECT_THROW(BinarySerializer::FromBytes(bad), SerializeError);
    }
    try {
        BinarySerializer::FromBytes(deep);
    } catch (const SerializeError& e) {
        EXPECT_NE(std::string(e.what()).find("nests deeper than 32 levels"), std::string::npos) << e.what();
    }
    // The byte decodes well as the number 1, so the refusal comes from FromJson, with the save
    // error type and not the serializer's.
    EXPECT_THROW(SaveData::FromJson(BinarySerializer::FromBytes(Bytes{0x01})), SaveError)
        << "a number is no save data";
}

TEST(Base64, MatchesKnownTextAndRefusesBadText) {
    struct Case {
        std::string bytes, text;
    };
    // The lengths cover each remainder by three: one byte over takes two padding signs, two over
    // take one, a full group none.
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foobar", "Zm9vYmFy"}}) {
        Bytes b(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(EncodeBase64(b), c.text);
        EXPECT_EQ(DecodeBase64(c.text), b);
    }
    // In order: a length that is no multiple of four, too few characters for one byte, data after
    // padding, a character outside the alphabet, and padding in front.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9*", "=Zm9"})
        EXPECT_THROW(DecodeBase64(bad), std::invalid_argument) << bad;
}

// Storing the value a key already holds leaves the file alone (a restart stores the
// level index every time); a new value, or a file that is not there, is written.
TEST_F(StoreTest, StoringAnUnchangedValueWritesNothing) {
    // The inode number tells whether the file was replaced. A new version is written beside the
    // old one and renamed over it, so both exist for a moment and cannot share a number. No file
    // gives -1.
    auto fileId = [&]() -> long long {
        struct stat st {};
        return ::stat((dir / "prefs.json").c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1;
    };
    ASSERT_TRUE(PreferencesStore::SetInt("LastLevelIndex", 3));
    const long long first = fileId();
    // Without this check two missing files would compare as equal, and the test would pass with
    // nothing written.
    ASSERT_NE(first, -1);
    ASSERT_TRUE(PreferencesStore::SetInt("LastLevelIndex", 3));
    EXPECT_EQ(fileId(), first) << "the same value again";
    ASSERT_TRUE(PreferencesStore::SetInt("LastLevelIndex", 4));
    EXPECT_NE(fileId(), first) << "a new value";
    EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex"), 4);
    fs::remove(dir / "prefs.json");
    // The store already reads as empty here, so nothing changes in its content, yet the call must
    // still create the file.
    ASSERT_TRUE(PreferencesStore::DeleteAll());
    EXPECT_TRUE(fs::exists(dir / "prefs.json")) << "a missing file is written even when empty";
}
