#include "services/ProcessorSaveLoad.h"

#include <exception>
#include <functional>

#include "platform/core/Log.h"
#include "platform/store/PreferencesStore.h"
#include "platform/store/RunMemory.h"
#include "services/ComponentGUID.h"
#include "services/ProcessorDebug.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

void ProcessorSaveLoad::OnCreate() {
    Default = this;
    SetupMigration();
    TryMigrate();
}

void ProcessorSaveLoad::OnDestroy() {
    if (Default == this) Default = nullptr;
}

std::string ProcessorSaveLoad::TextForm() const {
    return detail::SourceOf(static_cast<const Component*>(this));
}

void ProcessorSaveLoad::SetupMigration() {
    migrationList.clear();
    migrationList.push_back([this] { return MigrateTo1(); });
}

bool ProcessorSaveLoad::MigrateTo1() {
    return true;
}

int ProcessorSaveLoad::ReadVersion() {
    // A version the game cannot use would stop every launch: the file goes aside (kept
    // for the player, named in one line) and the game starts from an empty store.
    SaveData data = SaveFiles::LoadFile(filenameLocal);
    if (!data.Has(tagVersion)) return 0;
    const Json& stored = data.Raw(tagVersion);
    int version = 0;
    std::string expected;
    if (FromValue(stored, version, expected) && version >= 0) return version;
    SaveFiles::SetAside(filenameLocal, std::string("entry \"") + tagVersion + "\" holds " + ValueShown(stored) +
                                           "; expected a version from 0 to 2147483647");
    return 0;
}

void ProcessorSaveLoad::StoreVersion(int version) {
    // A read-only or full disk: one warning line; the game plays on and migrates again at
    // the next launch.
    try {
        Save<int>(tagVersion, version);
    } catch (const SaveError& e) {
        // A file that must stay as it is (damaged, not a regular file) was named already.
        const auto path = SaveFiles::PathOf(filenameLocal);
        if (!Store::IsProtected(path)) Store::WarnCannotSave(path, e.what());
    }
}

void ProcessorSaveLoad::TryMigrate() {
    ProcessorDebug::Log(this, "Start Migration(Updating save file version).");
    int version = ReadVersion();
    ProcessorDebug::Log(this, "Current save file version: " + std::to_string(version) +
                                  "\nLast save file version: " + std::to_string(lastVersion));
    // A failed stage keeps the stored version; the later stages still get their turn.
    while (version >= 0 && static_cast<size_t>(version) < migrationList.size()) {
        bool ok = migrationList[static_cast<size_t>(version)]();
        ++version;
        if (ok) {
            ProcessorDebug::Log(this, "Migration to version " + std::to_string(version) +
                                          " was successful!");
            StoreVersion(version);
        } else {
            ProcessorDebug::Log(this, "Migration to version " + std::to_string(version) +
                                          " was NOT successful!");
        }
    }
    if (ProcessorDeferredOperation::Default) {
        ProcessorDeferredOperation::Default->Add(
            Delegate::From(&ProcessorSaveLoad::RaiseLocalDataUpdated), true);
    } else {
        // Without the timer service nobody would ever hear that the data is ready.
        Log::Warning("ProcessorSaveLoad: no ProcessorDeferredOperation in the scene; announcing "
                     "local data at once");
        RaiseLocalDataUpdated();
    }
}

void ProcessorSaveLoad::CleanSaves() {
    SaveFiles::DeleteFile(filenameLocal);
    PreferencesStore::DeleteAll();
    ProcessorDebug::Log(Default, "::: Local saves was deleted!");
}

Bytes ProcessorSaveLoad::GameDataToBytes(const SaveData& gameData) {
    return BinarySerializer::ToBytes(gameData.Entries());
}

SaveData ProcessorSaveLoad::BytesToGameData(const Bytes& bytes) {
    Json entries = BinarySerializer::FromBytes(bytes);
    if (!entries.is_object())
        throw SerializeError("serialized save data holds " + std::string(entries.type_name()) +
                             "; expected a map of key -> value");
    return SaveData::FromJson(entries, filenameLocal);
}

namespace {
// Writes every entry of `data` into the local save file in one commit, telling `log`
// each key and value as it goes.
void OverwriteLocal(const SaveData& data, const std::function<void(const std::string&)>& log) {
    SaveWriter writer(ProcessorSaveLoad::filenameLocal);
    try {
        for (const std::string& key : data.Keys()) {
            writer.WriteRaw(key, data.Raw(key));
            log("::: Overwrite key " + key + " with value: " + ValueText(data.Raw(key)));
        }
        writer.Commit();
    } catch (...) {
        writer.Close();
        throw;
    }
    writer.Close();
}
} // namespace

void ProcessorSaveLoad::SaveDataLocal(const SaveData& data) {
    ProcessorDebug::Log(this, TextForm() + "::: Overwriting local data start...");
    OverwriteLocal(data, [this](const std::string& line) { ProcessorDebug::Log(this, TextForm() + line); });
    ProcessorDebug::Log(this, TextForm() + "::: Overwriting local data end!");
    TryMigrate();
}

void ProcessorSaveLoad::TestMigration() {
    Save<int>(tagVersion, 0);
}

void ProcessorSaveLoad::TestSerialization() {
    std::string guid = ComponentGUID::NewRandomId();
    SaveFiles::Save<std::string>("test.txt?tag=guid", guid);
    SaveData loaded = SaveFiles::LoadFile("test.txt");
    SaveData back = BytesToGameData(GameDataToBytes(loaded));
    bool same =
        back.Has("guid") && back.Raw("guid").is_string() && back.Get<std::string>("guid") == guid;
    Log::Info(same ? "Test Success!" : "Test Failed!");
}

void ProcessorSaveLoad::TestSyncronization() {
    SaveData original = SaveFiles::LoadFile(filenameLocal);
    Log::Info("::: Overwriting local originalData start...");
    OverwriteLocal(original, [](const std::string& line) { Log::Info(line); });
    Log::Info("::: Overwriting local originalData end!");
    SaveData written = SaveFiles::LoadFile(filenameLocal);
    for (const std::string& key : original.Keys()) {
        std::string before = ValueText(original.Raw(key));
        std::string after = written.Has(key) ? ValueText(written.Raw(key)) : std::string();
        if (before != after)
            Log::Error("Key: " + key + " Original value: " + before + " Writed value: " + after);
    }
    Log::Info("Sync test ended!");
}

} // namespace Dravik::Source
