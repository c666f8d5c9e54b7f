/*
 * Turns a store file into an object of entries and back, and settles what happens when that fails.
 * Loading looks first at entries kept in run memory, then at the protected mark, and only then at
 * the disk. Damaged content goes to SetAsideDamaged, and asking IsProtected afterwards tells
 * whether the file was moved or had to stay. Writing checks the same mark, so a caller that
 * ignores `writable` is still stopped.
 */
#include "platform/store/ObjectFile.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/RunMemory.h"
#include "platform/store/SaveValue.h"

namespace Dravik::Store {

namespace {
// The deepest nesting of arrays and objects in JSON text, counted before parsing so a
// file of a million '[' never reaches a reader that recurses. Stops counting past
// `limit`. Brackets inside strings do not count.
int NestingDepth(const std::string& text, int limit) {
    // For example, [{"a":"]"}] gives 2: the bracket inside the string is skipped.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so \" does not end the string and a bracket after
            // it still counts as text.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}
} // namespace

// Entries decoded before a bad one stay in `entries`, so the caller may use it only when the
// returned text is empty.
std::string DecodeObjectText(const std::string& text, nlohmann::json& entries) {
    if (NestingDepth(text, kMaxStoreNesting) > kMaxStoreNesting)
        return "nested deeper than " + std::to_string(kMaxStoreNesting) + " levels";
    // The false makes bad text come back as a discarded value instead of an exception.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object())
        return "expected a JSON object of key -> value, found " + std::string(doc.type_name());
    for (auto& [key, value] : doc.items()) {
        try {
            entries[key] = ValueFromDisk(value);
        } catch (const std::exception& e) {
            return "entry \"" + key + "\": " + e.what();
        }
    }
    return {};
}

void SetAsideDamaged(const std::filesystem::path& path, const std::string& problem) {
    std::string error;
    if (auto aside = KeepAside(path, error)) {
        Log::Error(path.string() + ": " + problem + "; kept aside as " +
                   aside->filename().string() + ", starting empty");
        return;
    }
    // From here on loads of this path are refused and WriteObjectFile fails, until the run memory
    // is cleared. After a successful move no mark is needed, as the path is free for a new file.
    ProtectFile(path);
    LogOnce(LogLevel::Error, path.string() + ": " + problem + "; " + error +
                                 ", so it is left in place and not overwritten");
}

LoadedObject LoadObjectFile(const std::filesystem::path& path) {
    LoadedObject out;
    // Returns `out` with whatever entries it already holds, so unsaved changes stay readable even
    // when writing is refused.
    auto refuse = [&](const std::string& why) {
        out.writable = false;
        out.refusal = path.string() + " " + why + ", so it is not overwritten";
        return out;
    };
    // Must come before the disk, which lacks these changes. `existed` stays false, so a preference
    // change that alters nothing still tries the write again.
    if (auto unsaved = UnsavedEntries(path)) {
        out.entries = std::move(*unsaved);
        return IsProtected(path) ? refuse("must stay as it is") : out;
    }
    if (IsProtected(path)) return refuse("must stay as it is");
    std::string text, error;
    switch (ReadWholeFile(path, text, error)) {
    case ReadResult::Missing:
        return out;
    case ReadResult::Failed:
        LogOnce(LogLevel::Error, error + "; using no saved values this time, the file is left as it is");
        // The mark also makes later loads return early, without trying the read again.
        ProtectFile(path);
        return refuse("could not be read");
    case ReadResult::NotRegular:
        LogOnce(LogLevel::Error, error + "; it is ignored and left as it is");
        ProtectFile(path);
        return refuse("is not a regular file");
    case ReadResult::TooLarge:
        SetAsideDamaged(path, "holds more than " + std::to_string(kMaxStoreFileBytes) +
                                  " bytes, far more than any save");
        return IsProtected(path) ? refuse("is damaged") : out;
    case ReadResult::Ok:
        break;
    }
    // Decoded into a separate object so that a file with one bad entry yields nothing rather than
    // half its entries.
    nlohmann::json entries = nlohmann::json::object();
    std::string problem = DecodeObjectText(text, entries);
    if (problem.empty()) {
        out.entries = std::move(entries);
        out.existed = true;
        return out;
    }
    SetAsideDamaged(path, problem);
    return IsProtected(path) ? refuse("is damaged") : out;
}

// Replaces the whole file: a key missing from `entries` is gone afterwards, so callers load and
// merge first.
bool WriteObjectFile(const std::filesystem::path& path, const nlohmann::json& entries,
                     std::string& error) {
    if (IsProtected(path)) {
        error = path.string() + " must stay as it is, so it is not overwritten";
        return false;
    }
    nlohmann::json disk = nlohmann::json::object();
    for (auto& [key, value] : entries.items())
        disk[key] = ValueToDisk(value);
    return WriteFileAtomic(path, disk.dump(2) + "\n", error);
}

} // namespace Dravik::Store
