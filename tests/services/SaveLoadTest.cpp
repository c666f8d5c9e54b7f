/*
 * Drives ProcessorSaveLoad through program launches, with a temporary folder as the save
 * directory. Launch builds a new scene over the same folder, so what one launch saved is what the
 * next one finds. The first RunFrame creates the components and migrates the save, and
 * OnLocalDataUpdated follows at the second frame update if the timer service is present. Results
 * are read through the static load calls, the captured log messages and the updatesHeard counter.
 * The save directory, the log sink, the debug override and the event are process-wide, so the
 * fixture restores them after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/store/PreferencesStore.h"
#include "services/ProcessorDeferredOperation.h"
#include "services/ProcessorSaveLoad.h"
#include "tests/harness/FileText.h"

using namespace Dravik;
using namespace Dravik::Source;
namespace fs = std::filesystem;

namespace {

// A launch does not clear it, so a second launch within one test counts on from the first.
int updatesHeard = 0;
void HearLocalDataUpdated() {
    ++updatesHeard;
}

using Testing::ReadAll;

// An empty save folder, the log (messages only, after the last " ::: "), and a way to
// launch the game's services in a fresh scene as a new run of the program would.
class SaveLoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dravik_saveload_XXXXXX";
        dir = mkdtemp(pattern);
        Application::SetSaveDir(dir.string());
        // The expected messages include lines of the debug log, so the debug build is forced on
        // here; the developer check test turns it off itself.
        SetDebugBuildOverride(1);
        previous = Log::SetSink([this](LogLevel level, std::string_view line) {
            std::string text(line);
            // "<time> ::: <source> ::: <message>" from the debug log, plain text otherwise.
            size_t first = text.find(" ::: ");
            // The search resumes 5 characters on, the length of " ::: ". Only the first two
            // separators are cut, so "t ::: s ::: ::: done" gives "::: done", and a line with
            // fewer than two is kept whole.
            size_t second = first == std::string::npos ? first : text.find(" ::: ", first + 5);
            messages.push_back(second == std::string::npos ? text : text.substr(second + 5));
            // Errors keep the full line, prefix included, so tests search in them instead of
            // comparing for equality.
            if (level == LogLevel::Error) errors.push_back(text);
        });
        updatesHeard = 0;
        ProcessorSaveLoad::OnLocalDataUpdated.Subscribe(Delegate::From(&HearLocalDataUpdated));
    }
    // The scene is destroyed while the sink and the save folder are still the fixture's own, and
    // the folder is removed only after the save directory has been switched away from it.
    void TearDown() override {
        ProcessorSaveLoad::OnLocalDataUpdated.Unsubscribe(Delegate::From(&HearLocalDataUpdated));
        scene.reset();
        Log::SetSink(previous);
        SetDebugBuildOverride(-1);
        Application::SetSaveDir("");
        fs::remove_all(dir);
    }
    // A new scene with the timer service and the save store, as at a launch.
    ProcessorSaveLoad& Launch(bool withTimers = true) {
        // make_unique runs before an assignment releases the old pointer, so without this reset
        // the old and the new scene would exist side by side for a moment.
        scene.reset();
        scene = std::make_unique<Scene>();
        SceneObject& services = scene->CreateObject("Services");
        if (withTimers) services.AddComponent<ProcessorDeferredOperation>();
        auto& store = services.AddComponent<ProcessorSaveLoad>();
        // Drops what was logged while the scenes were exchanged. errors is left alone, so a check
        // at the end of a test covers all its launches. The returned reference is valid until the
        // next launch.
        messages.clear();
        return store;
    }
    // Matches one whole message, for tests that do not fix the lines around it.
    bool Logged(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    fs::path dir;
    Log::Sink previous;
    std::vector<std::string> messages, errors;
    std::unique_ptr<Scene> scene;
};

} // namespace

TEST_F(SaveLoadFixture, FirstLaunchMigratesAndAnnouncesAtTheSecondFrameUpdate) {
    ProcessorSaveLoad& store = Launch();
    EXPECT_EQ(ProcessorSaveLoad::Default, nullptr) << "Default is set when created, not before";
    scene->RunFrame(0.02f);
    EXPECT_EQ(ProcessorSaveLoad::Default, &store);
    // The stored version is the index of the next stage to run: version 0 runs stage 0, and its
    // success stores version 1.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Start Migration(Updating save file version).",
                                        "Current save file version: 0\nLast save file version: 0",
                                        "Migration to version 1 was successful!"}));
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 1);
    EXPECT_EQ(updatesHeard, 0) << "not at the first frame update";
    scene->RunFrame(0.02f);
    EXPECT_EQ(updatesHeard, 1) << "at the second";
    for (int i = 0; i < 5; ++i)
        scene->RunFrame(0.02f);
    EXPECT_EQ(updatesHeard, 1) << "and only once";

    // The second launch finds version 1: no stage runs, the event still comes once.
    Launch();
    scene->RunFrame(0.02f);
    // The save folder was kept, so this launch reads version 1, which is past the last stage index
    // 0. The reference store belongs to the destroyed scene by now.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Start Migration(Updating save file version).",
                            "Current save file version: 1\nLast save file version: 0"}));
    scene->RunFrame(0.02f);
    scene->RunFrame(0.02f);
    EXPECT_EQ(updatesHeard, 2);
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SaveLoadFixture, StagesRunFromTheStoredVersionAndAFailedOneKeepsIt) {
    ProcessorSaveLoad& store = Launch();
    scene->RunFrame(0.02f);

    // Version 5 lies beyond the built-in stages; had one run from there, it would have logged
    // version 6.
    ProcessorSaveLoad::Save<int>("SaveFileVersion", 5);
    messages.clear();
    store.TryMigrate();
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 5)
        << "a version past the stages is left alone";
    EXPECT_FALSE(Logged("Migration to version 6 was successful!"));

    std::vector<int> ran;
    // A stage reports its outcome by its return value. The false from stage 0 does not end the
    // run: stage 1 still follows, and its success stores version 2.
    store.migrationList = {[&] {
                               ran.push_back(0);
                               return false;
                           },
                           [&] {
                               ran.push_back(1);
                               return true;
                           }};
    // Sets the version back to 0 without running stages itself; otherwise ran would hold more than
    // the two entries expected below.
    ProcessorSaveLoad::TestMigration();
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 0);
    messages.clear();
    store.TryMigrate();
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
    EXPECT_TRUE(Logged("Migration to version 1 was NOT successful!"));
    EXPECT_TRUE(Logged("Migration to version 2 was successful!"));
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 2);
}

TEST_F(SaveLoadFixture, ADamagedSaveFileIsKeptAsideAndTheGameStartsFresh) {
    fs::create_directories(dir);
    // Cut off in the middle of the object, so it does not parse. It has to be in place before the
    // first frame, when the service reads the file.
    std::ofstream(dir / "saves.txt") << "{\"SaveFileVersion\": 1,";
    Launch();
    scene->RunFrame(0.02f);
    scene->RunFrame(0.02f);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("saves.txt"), std::string::npos);
    EXPECT_NE(errors[0].find("kept aside as saves.txt.corrupt-1"), std::string::npos) << errors[0];
    // The copy must hold the damaged bytes unchanged, so nothing of the old save is lost when a
    // fresh one is written.
    EXPECT_EQ(ReadAll(dir / "saves.txt.corrupt-1"), "{\"SaveFileVersion\": 1,");
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 1) << "migrated from an empty store";
    EXPECT_EQ(updatesHeard, 1);
}

// Two stores are involved: Save writes to saves.txt, while the PP calls go to PreferencesStore.
// CleanSaves has to empty both.
TEST_F(SaveLoadFixture, CleanSavesRemovesTheFileAndEveryPreference) {
    Launch();
    scene->RunFrame(0.02f);
    ProcessorSaveLoad::SavePP<int>("LastLevelIndex", 4);
    EXPECT_EQ(PreferencesStore::GetInt("LastLevelIndex"), 4)
        << "the level manager reads the same entry";
    EXPECT_EQ(ProcessorSaveLoad::LoadPP<int>("LastLevelIndex", 0), 4);
    EXPECT_EQ(ProcessorSaveLoad::LoadPP<int>("Missing", 8), 8);
    ProcessorSaveLoad::Save<std::string>("name", "x");
    messages.clear();

    ProcessorSaveLoad::CleanSaves();
    EXPECT_FALSE(ProcessorSaveLoad::Exists("SaveFileVersion"));
    EXPECT_FALSE(ProcessorSaveLoad::Exists("name"));
    EXPECT_FALSE(fs::exists(dir / "saves.txt"));
    EXPECT_FALSE(ProcessorSaveLoad::ExistsPP("LastLevelIndex"));
    // With a fallback argument a missing key gives the fallback; the same call without one throws,
    // as the last check shows.
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion", 0), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"::: Local saves was deleted!"});
    EXPECT_THROW(ProcessorSaveLoad::Load<int>("SaveFileVersion"), SaveError);
}

TEST_F(SaveLoadFixture, BytesRoundTripAndOverwritingLocalDataMigratesAgain) {
    ProcessorSaveLoad& store = Launch();
    scene->RunFrame(0.02f);
    scene->RunFrame(0.02f); // the launch's own announcement
    ProcessorSaveLoad::Save<std::string>("kept", "local");

    SaveData remote;
    // This 0 replaces the local version 1, and that is what makes the migration run again after
    // the overwrite.
    remote.Set<int>("SaveFileVersion", 0);
    remote.Set<std::string>("guid", "abc");
    remote.Set<Bytes>("blob", Bytes{1, 2, 3});
    SaveData back = ProcessorSaveLoad::BytesToGameData(ProcessorSaveLoad::GameDataToBytes(remote));
    EXPECT_EQ(back.Keys(), remote.Keys());
    EXPECT_EQ(back, remote);
    // Bytes that cannot be decoded and bytes that decode to the wrong kind of value have to end in
    // the same exception type.
    EXPECT_THROW(ProcessorSaveLoad::BytesToGameData(Bytes{0xc1, 0x00}), SerializeError);
    EXPECT_THROW(ProcessorSaveLoad::BytesToGameData(Bytes{0x05}), SerializeError)
        << "a number is no save data";

    messages.clear();
    // The two frames above have already raised the launch's event, so from here the counter sees
    // only the one that SaveDataLocal causes.
    updatesHeard = 0;
    store.SaveDataLocal(back);
    const std::string self = "Services (ProcessorSaveLoad)";
    // Keys come in sorted order, not in the order they were set: "SaveFileVersion" is first
    // because capitals sort before small letters, and "blob" precedes "guid". Byte arrays are
    // logged by size only.
    std::vector<std::string> want = {self + "::: Overwriting local data start...",
                                     self + "::: Overwrite key SaveFileVersion with value: 0",
                                     self + "::: Overwrite key blob with value: <3 bytes>",
                                     self + "::: Overwrite key guid with value: abc",
                                     self + "::: Overwriting local data end!",
                                     "Start Migration(Updating save file version).",
                                     "Current save file version: 0\nLast save file version: 0",
                                     "Migration to version 1 was successful!"};
    EXPECT_EQ(messages, want);
    SaveData local = SaveFiles::LoadFile("saves.txt");
    EXPECT_EQ(local.Get<Bytes>("blob"), (Bytes{1, 2, 3}));
    EXPECT_EQ(local.Get<std::string>("kept"), "local") << "entries the data does not name stay";
    // The overwrite stored 0 and the migration at its end raised it to 1 again.
    EXPECT_EQ(local.Get<int>("SaveFileVersion"), 1);
    // As after a launch, the event needs a second frame update, hence two frames.
    scene->RunFrame(0.02f);
    scene->RunFrame(0.02f);
    EXPECT_EQ(updatesHeard, 1);
}

TEST_F(SaveLoadFixture, DeveloperChecksWriteToTheEngineLogInEveryBuild) {
    Launch();
    scene->RunFrame(0.02f);
    ProcessorSaveLoad::Save<Bytes>("blob", Bytes{9, 8});
    // With the debug build off, the messages below can arrive only if the checks do not depend on
    // it.
    SetDebugBuildOverride(0);
    messages.clear();
    ProcessorSaveLoad::TestSerialization();
    EXPECT_EQ(messages, std::vector<std::string>{"Test Success!"});
    // The check leaves its data in test.txt, apart from the game's own saves.txt.
    EXPECT_TRUE(SaveFiles::KeyExists("test.txt?tag=guid"));

    messages.clear();
    ProcessorSaveLoad::TestSyncronization();
    // The keys are those stored locally: the version from the launch and the two bytes saved
    // above. Unlike the lines of SaveDataLocal, these carry no component name.
    EXPECT_EQ(messages, (std::vector<std::string>{"::: Overwriting local originalData start...",
                                                  "::: Overwrite key SaveFileVersion with value: 1",
                                                  "::: Overwrite key blob with value: <2 bytes>",
                                                  "::: Overwriting local originalData end!",
                                                  "Sync test ended!"}));
    EXPECT_TRUE(errors.empty());
}

// With the timer service the counter is still 0 after the first frame; without it there is nothing
// to delay the event, so it comes within that frame.
TEST_F(SaveLoadFixture, WithoutTheTimerServiceTheEventIsRaisedAtOnce) {
    Launch(/*withTimers=*/false);
    scene->RunFrame(0.02f);
    EXPECT_EQ(updatesHeard, 1);
    EXPECT_EQ(ProcessorSaveLoad::Load<int>("SaveFileVersion"), 1);
}
