#include "platform/store/PreferencesStore.h"

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/ObjectFile.h"

namespace Dravik {

namespace {
using Json = nlohmann::json;

// Reads, changes and writes back the whole (tiny) file, so the file on disk is the one
// truth and nothing is cached across a change of save folder. A change that changes
// nothing (the level index stored again on every restart) writes nothing: the file
// already holds exactly that.
template <class Change> bool Modify(std::string_view what, Change change) {
    auto path = PreferencesStore::FilePath();
    Store::LoadedObject loaded = Store::LoadObjectFile(path);
    if (!loaded.writable) {
        Log::Error("preferences: cannot " + std::string(what) + ": " + loaded.refusal);
        return false;
    }
    const Json before = loaded.entries;
    change(loaded.entries);
    if (loaded.entries == before && loaded.existed) return true;
    std::string error;
    if (!Store::WriteObjectFile(path, loaded.entries, error)) {
        Log::Error("preferences: cannot " + std::string(what) + ": " + error);
        return false;
    }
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
    return Modify("write \"" + std::string(key) + "\"",
                  [&](Json& e) { e[std::string(key)] = value; });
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
    return Modify("delete \"" + std::string(key) + "\"",
                  [&](Json& e) { e.erase(std::string(key)); });
}

bool PreferencesStore::DeleteAll() {
    return Modify("delete every entry", [](Json& e) { e = Json::object(); });
}

} // namespace Dravik
