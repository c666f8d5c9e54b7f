// The game's persistence service: typed values by key in the local save file
// "saves.txt" (addressed "saves.txt?tag=<key>"), the same operations against the
// preferences store, and the save file's versioned migration, run when the component is
// created. OnLocalDataUpdated announces that local data is ready or was replaced; it is
// raised by the timer service at its second frame update after a migration. One per
// scene, reached through Default (set when it is created).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/store/BinarySerializer.h"
#include "platform/store/SaveFiles.h"

namespace Dravik::Source {

class ProcessorSaveLoad : public Dravik::Component {
    DRAVIK_COMPONENT(ProcessorSaveLoad)
public:
    // A stage brings the save file from version i to i + 1; true when it succeeded.
    using MigrateStage = std::function<bool()>;

    static constexpr const char* filenameLocal = "saves.txt";
    static constexpr const char* tagVersion = "SaveFileVersion";
    static constexpr int lastVersion = 0; // shown in the migration log

    static inline ProcessorSaveLoad* Default = nullptr;
    static inline Event OnLocalDataUpdated;

    std::vector<MigrateStage> migrationList;

    // "saves.txt?tag=" + key
    static std::string Address(std::string_view key) {
        return std::string(filenameLocal) + "?tag=" + std::string(key);
    }

    template <class T> static void Save(std::string_view key, const T& value) {
        SaveFiles::Save<T>(Address(key), value);
    }
    // Throws SaveError when the entry is missing.
    template <class T> static T Load(std::string_view key) {
        return SaveFiles::Load<T>(Address(key));
    }
    template <class T> static T Load(std::string_view key, const T& defaultValue) {
        return Exists(key) ? Load<T>(key) : defaultValue;
    }
    static bool Exists(std::string_view key) { return SaveFiles::KeyExists(Address(key)); }

    template <class T> static void SavePP(std::string_view key, const T& value) {
        SaveFiles::SavePrefs<T>(key, value);
    }
    template <class T> static T LoadPP(std::string_view key, const T& defaultValue) {
        return ExistsPP(key) ? SaveFiles::LoadPrefs<T>(key) : defaultValue;
    }
    static bool ExistsPP(std::string_view key) { return SaveFiles::PrefsKeyExists(key); }

    // Deletes "saves.txt" and every preference entry (the level index too).
    static void CleanSaves();

    static Bytes GameDataToBytes(const SaveData& gameData);
    // Throws SerializeError on bytes that are not serialized save data.
    static SaveData BytesToGameData(const Bytes& bytes);

    // Overwrites "saves.txt" with the entries of `data` in one write, then migrates.
    void SaveDataLocal(const SaveData& data);

    void SetupMigration();
    void TryMigrate();
    bool MigrateTo1();

    // Developer checks, never called by the game; they write to the engine log in every build.
    static void TestMigration();
    static void TestSerialization();
    static void TestSyncronization();

    void OnCreate() override;
    void OnDestroy() override;

private:
    static void RaiseLocalDataUpdated() { OnLocalDataUpdated.Raise(); }
    int ReadVersion();
    void StoreVersion(int version);
    std::string TextForm() const;
};

} // namespace Dravik::Source
