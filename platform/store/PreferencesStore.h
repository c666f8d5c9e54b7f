// The preferences store: small values by string key (the game keeps ints, e.g. the level
// to play), in one JSON file "prefs.json" in the save folder. Every change is written at
// once, crash-safely. A damaged file is logged, kept aside as prefs.json.corrupt-<n>
// and the store starts empty; it is never overwritten. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Dravik {

class PreferencesStore {
public:
    static constexpr const char* kFileName = "prefs.json";

    static int GetInt(std::string_view key,
                      int defaultValue = 0); // default when missing or not a whole number
    // False when the disk refuses it (one warning line per run); the change still holds
    // in memory until the game closes.
    static bool SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, const std::string& defaultValue = {});
    static bool SetString(std::string_view key, const std::string& value);
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
    // The file holds a value its reader cannot use (a level that does not exist): it is
    // kept aside with one line naming the file and `problem`, and the store starts empty.
    static void SetAside(const std::string& problem);
    // Every change is already on disk; kept so callers can mark the point where they
    // expect it to be.
    static void Save() {}

    // Any value in its memory form (see SaveValue.h); the save library stores its
    // preference entries through these.
    static std::optional<nlohmann::json> GetValue(std::string_view key);
    static bool SetValue(std::string_view key, const nlohmann::json& value);

    static std::filesystem::path FilePath();
};

} // namespace Dravik
