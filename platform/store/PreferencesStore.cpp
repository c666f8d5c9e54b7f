#include "platform/store/PreferencesStore.h"

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/ObjectFile.h"
#include "platform/store/RunMemory.h"

namespace Dravik {

namespace {
using Json = nlohmann::json;

// Reads, changes and writes back the whole (tiny) file, so the file on disk is the one
// truth and nothing is cached across a change of save folder. A change that changes
// nothing (the level index stored again on every restart) writes nothing: the file
// already holds exactly that. When the disk refuses the change (a read-only or full
// save folder, a damaged file that must stay), the run keeps it in memory and plays on:
// the level asked for on the command line is still the one played.
template <class Change> bool Modify(Change change) {
    auto path = PreferencesStore::FilePath();
    Store::LoadedObject loaded = Store::LoadObjectFile(path);
    const Json before = loaded.entries;
    change(loaded.entries);
    if (loaded.entries == before && loaded.existed) return true;
    if (!loaded.writable) {
        Store::KeepUnsaved(path, loaded.entries);
        return false;
    }
    std::string error;
    if (!Store::WriteObjectFile(path, loaded.entries, error)) {
        Store::KeepUnsaved(path, loaded.entries);
        Store::WarnCannotSave(path, "preferences: " + error);
        return false;
    }
    Store::ForgetUnsaved(path);
    return true;
}
} // namespace

std::filesystem::path PreferencesStore::FilePath() {
    return Store::SaveFolder() / kFileName;
}

std::optional<Json> PreferencesStore::GetValue(std::string_view key) {
    Store::LoadedObject loaded = Store::LoadObjectFile(FilePath());
    auto it = loaded.entries.find(std::string(key));
    if (it == loaded.entries.end()) return std::nullopt;
    return *it;
}

bool PreferencesStore::SetValue(std::string_view key, const Json& value) {
    return Modify([&](Json& e) { e[std::string(key)] = value; });
}

int PreferencesStore::GetInt(std::string_view key, int defaultValue) {
    auto v = GetValue(key);
    if (!v || !v->is_number_integer()) return defaultValue;
    long long n = v->get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) return defaultValue;
    return static_cast<int>(n);
}

bool PreferencesStore::SetInt(std::string_view key, int value) {
    return SetValue(key, Json(value));
}

std::string PreferencesStore::GetString(std::string_view key, const std::string& defaultValue) {
    auto v = GetValue(key);
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

bool PreferencesStore::SetString(std::string_view key, const std::string& value) {
    return SetValue(key, Json(value));
}

bool PreferencesStore::HasKey(std::string_view key) {
    return GetValue(key).has_value();
}

bool PreferencesStore::DeleteKey(std::string_view key) {
    if (!HasKey(key)) return true;
    return Modify([&](Json& e) { e.erase(std::string(key)); });
}

void PreferencesStore::SetAside(const std::string& problem) {
    auto path = FilePath();
    Store::ForgetUnsaved(path);
    Store::SetAsideDamaged(path, problem);
}

bool PreferencesStore::DeleteAll() {
    return Modify([](Json& e) { e = Json::object(); });
}

} // namespace Dravik
