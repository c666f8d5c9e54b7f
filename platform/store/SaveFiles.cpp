/*
 * Reads and changes save files by address, going back to the store on each call; only a SaveWriter
 * holds entries between calls. Entry changes load the file, alter its entries in memory and write
 * it whole through WriteMerged, while reads go through LoadFile. Refusals reported by the store
 * layer as flags or text become SaveError here. Preference entries take a separate path through
 * PreferencesStore.
 */
#include "platform/store/SaveFiles.h"

#include "platform/store/AtomicFile.h"
#include "platform/store/ObjectFile.h"
#include "platform/store/PreferencesStore.h"

namespace Dravik {

namespace {
constexpr std::string_view kTag = "?tag=";

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

void CheckFileName(std::string_view file) {
    std::string error;
    if (!Store::IsPlainFileName(file, error)) throw SaveError("save file: " + error);
}

// Merges by top-level key: {a:1, b:2} with changes {b:3} becomes {a:1, b:3}, or just {b:3} with
// replaceAll. A value that is itself an object is replaced whole, not merged.
void WriteMerged(std::string_view file, const Json& changes, bool replaceAll = false) {
    auto path = SaveFiles::PathOf(file);
    Store::LoadedObject loaded = Store::LoadObjectFile(path);
    if (!loaded.writable) throw SaveError(std::string(file) + ": cannot write: " + loaded.refusal);
    if (replaceAll) loaded.entries = Json::object();
    for (auto& [k, v] : changes.items())
        loaded.entries[k] = v;
    std::string error;
    if (!Store::WriteObjectFile(path, loaded.entries, error))
        throw SaveError(std::string(file) + ": " + error);
}
} // namespace

SaveAddress SaveAddress::Parse(std::string_view address) {
    size_t at = address.find(kTag);
    if (at == std::string_view::npos)
        throw SaveError("save address " + Quoted(address) +
                        " has no \"?tag=\"; expected \"<file>?tag=<key>\"");
    // Splits at the first tag, so "s.txt?tag=a?tag=b" means file "s.txt" and key "a?tag=b".
    SaveAddress a{std::string(address.substr(0, at)),
                  std::string(address.substr(at + kTag.size()))};
    CheckFileName(a.file);
    if (a.key.empty())
        throw SaveError("save address " + Quoted(address) + " names no key after \"?tag=\"");
    return a;
}

// ---- SaveData ----
const Json& SaveData::Raw(std::string_view key) const {
    // The result refers into entries_, so it must not outlive this object or the entry.
    auto it = entries_.find(std::string(key));
    if (it == entries_.end()) throw SaveError(Where(key) + " does not exist");
    return *it;
}

std::vector<std::string> SaveData::Keys() const {
    std::vector<std::string> keys;
    for (auto& [k, v] : entries_.items())
        keys.push_back(k);
    return keys;
}

SaveData SaveData::FromJson(const Json& entries, std::string file) {
    if (!entries.is_object())
        throw SaveError("save data must be an object of key -> value, found " +
                        std::string(entries.type_name()));
    SaveData d(std::move(file));
    d.entries_ = entries;
    return d;
}

// Gives messages such as: saves.txt: entry "Level", or save data: entry "Level" when no file name
// was set.
std::string SaveData::Where(std::string_view key) const {
    return (file_.empty() ? std::string("save data") : file_) + ": entry " + Quoted(key);
}

// ---- SaveFiles ----
std::filesystem::path SaveFiles::PathOf(std::string_view file) {
    // Checking here covers every function that builds its path through PathOf, before the disk is
    // touched.
    CheckFileName(file);
    return Store::SaveFolder() / std::string(file);
}

void SaveFiles::SaveRaw(std::string_view address, const Json& value) {
    SaveAddress a = SaveAddress::Parse(address);
    WriteMerged(a.file, Json{{a.key, value}});
}

// This is a full load, so merely asking can move a damaged file aside.
bool SaveFiles::KeyExists(std::string_view address) {
    SaveAddress a = SaveAddress::Parse(address);
    return LoadFile(a.file).Has(a.key);
}

// A missing key returns before any write. Otherwise replaceAll is needed, because a plain merge
// would bring the erased key back from the file.
void SaveFiles::DeleteKey(std::string_view address) {
    SaveAddress a = SaveAddress::Parse(address);
    SaveData d = LoadFile(a.file);
    if (!d.Has(a.key)) return;
    d.Erase(a.key);
    WriteMerged(a.file, d.Entries(), true);
}

// A failed file query counts as false, but a bad name still throws from PathOf.
bool SaveFiles::FileExists(std::string_view file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(PathOf(file), ec);
}

void SaveFiles::DeleteFile(std::string_view file) {
    std::error_code ec;
    // A missing file sets no error, so deleting twice is no failure.
    std::filesystem::remove(PathOf(file), ec);
    if (ec) throw SaveError(std::string(file) + ": cannot delete: " + ec.message());
}

void SaveFiles::SetAside(std::string_view file, const std::string& problem) {
    Store::SetAsideDamaged(PathOf(file), problem);
}

// The writable flag is dropped: a file that may not be overwritten can still be read, and the
// refusal surfaces on the next write.
SaveData SaveFiles::LoadFile(std::string_view file) {
    Store::LoadedObject loaded = Store::LoadObjectFile(PathOf(file));
    return SaveData::FromJson(loaded.entries, std::string(file));
}

// Even when this throws, the value is kept in memory and LoadPrefs returns it for the rest of the
// run.
void SaveFiles::SavePrefsRaw(std::string_view key, const Json& value) {
    if (!PreferencesStore::SetValue(key, value))
        throw SaveError("preferences: cannot write entry " + Quoted(key));
}

Json SaveFiles::LoadPrefsRaw(std::string_view key) {
    auto v = PreferencesStore::GetValue(key);
    if (!v) throw SaveError("preferences: entry " + Quoted(key) + " does not exist");
    return *v;
}

bool SaveFiles::PrefsKeyExists(std::string_view key) {
    return PreferencesStore::HasKey(key);
}

// ---- SaveWriter ----
SaveWriter::SaveWriter(std::string_view file) : file_(file) {
    // Fails at construction, before any entries are collected for a name that could not be
    // written.
    CheckFileName(file_);
}

void SaveWriter::WriteRaw(std::string_view key, const Json& value) {
    if (closed_) throw SaveError(file_ + ": writer is closed; cannot write entry " + Quoted(key));
    // Writing the same key again replaces the pending value.
    pending_[std::string(key)] = value;
}

// Pending entries are kept afterwards, so a failed commit can be repeated, and a later one writes
// the earlier entries again. Close drops whatever was not committed.
void SaveWriter::Commit() {
    if (closed_) throw SaveError(file_ + ": writer is closed; nothing to commit");
    WriteMerged(file_, pending_);
}

} // namespace Dravik
