// The key-value save-file library. A value is addressed by "<file>?tag=<key>", e.g.
// "saves.txt?tag=SaveFileVersion"; each file is one JSON object in the save folder,
// written crash-safely. A damaged file is logged, kept aside as <file>.corrupt-<n> and
// read as empty; it is never overwritten. File names are plain names inside the save
// folder. Failures throw SaveError with one line naming the file and the key.
// Preference entries (addressed by key alone) go to the PreferencesStore.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/SaveValue.h"

namespace Dravik {

class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SaveAddress {
    std::string file;
    std::string key;
    // "<file>?tag=<key>"; throws SaveError on another form or a file name that would
    // leave the save folder.
    static SaveAddress Parse(std::string_view address);
};

// The whole content of one save file: key -> value, in key order.
class SaveData {
public:
    SaveData() = default;
    explicit SaveData(std::string file) : file_(std::move(file)) {}

    bool Has(std::string_view key) const { return entries_.contains(std::string(key)); }
    template <class T> T Get(std::string_view key) const {
        T out{};
        std::string expected;
        const Json& v = Raw(key);
        if (!FromValue(v, out, expected))
            throw SaveError(Where(key) + " holds " + ValueShown(v) + "; expected " + expected);
        return out;
    }
    template <class T> void Set(std::string_view key, const T& value) {
        entries_[std::string(key)] = ToValue(value);
    }
    void SetRaw(std::string_view key, Json value) { entries_[std::string(key)] = std::move(value); }
    const Json& Raw(std::string_view key) const; // throws SaveError when missing
    void Erase(std::string_view key) { entries_.erase(std::string(key)); }
    std::vector<std::string> Keys() const;
    size_t Size() const { return entries_.size(); }
    const std::string& File() const { return file_; }

    // The entries as one JSON object (bytes as binary values), and back; FromJson
    // throws SaveError when it is not an object.
    const Json& Entries() const { return entries_; }
    static SaveData FromJson(const Json& entries, std::string file = {});

    bool operator==(const SaveData& o) const { return entries_ == o.entries_; }

private:
    std::string Where(std::string_view key) const;
    std::string file_;
    Json entries_ = Json::object();
};

class SaveFiles {
public:
    template <class T> static void Save(std::string_view address, const T& value) {
        SaveRaw(address, ToValue(value));
    }
    // Throws SaveError when the entry is missing or of another kind.
    template <class T> static T Load(std::string_view address) {
        SaveAddress a = SaveAddress::Parse(address);
        return LoadFile(a.file).Get<T>(a.key);
    }
    static void SaveRaw(std::string_view address, const Json& value);
    static bool KeyExists(std::string_view address);
    static void DeleteKey(std::string_view address);

    static bool FileExists(std::string_view file);
    static void DeleteFile(std::string_view file);   // nothing when it is missing
    static SaveData LoadFile(std::string_view file); // empty when missing or damaged
    // The file holds an entry its reader cannot use: kept aside with one line naming the
    // file and `problem`; the file then reads as empty.
    static void SetAside(std::string_view file, const std::string& problem);
    static std::filesystem::path PathOf(std::string_view file);

    // Preference entries through the library, addressed by key alone.
    template <class T> static void SavePrefs(std::string_view key, const T& value) {
        SavePrefsRaw(key, ToValue(value));
    }
    template <class T> static T LoadPrefs(std::string_view key) {
        return SaveData::FromJson(Json{{std::string(key), LoadPrefsRaw(key)}}, "preferences")
            .Get<T>(key);
    }
    static bool PrefsKeyExists(std::string_view key);

private:
    static void SavePrefsRaw(std::string_view key, const Json& value);
    static Json LoadPrefsRaw(std::string_view key);
};

// Collects entries for one file and writes them all at once on Commit. Entries of the
// file that the writer does not name stay as they were.
class SaveWriter {
public:
    explicit SaveWriter(std::string_view file);
    template <class T> void Write(std::string_view key, const T& value) {
        WriteRaw(key, ToValue(value));
    }
    void WriteRaw(std::string_view key, const Json& value);
    void Commit(); // throws SaveError; the file is left as it was
    void Close() {
        pending_ = Json::object();
        closed_ = true;
    }

private:
    std::string file_;
    Json pending_ = Json::object();
    bool closed_ = false;
};

} // namespace Dravik
