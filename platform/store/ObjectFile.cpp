#include "platform/store/ObjectFile.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/store/AtomicFile.h"
#include "platform/store/SaveValue.h"

namespace Dravik::Store {

namespace {
// Why the text is not a store file, or empty when it is one; fills `entries`.
std::string Decode(const std::string& text, nlohmann::json& entries) {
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
} // namespace

LoadedObject LoadObjectFile(const std::filesystem::path& path) {
    LoadedObject out;
    std::string text, error;
    switch (ReadWholeFile(path, text, error)) {
    case ReadResult::Missing:
        return out;
    case ReadResult::Failed:
        Log::Error(error + "; using no saved values this time, the file is left as it is");
        out.writable = false;
        out.refusal = path.string() + " could not be read, so it is not overwritten";
        return out;
    case ReadResult::Ok:
        break;
    }
    nlohmann::json entries = nlohmann::json::object();
    std::string problem = Decode(text, entries);
    if (problem.empty()) {
        out.entries = std::move(entries);
        out.existed = true;
        return out;
    }
    if (auto aside = KeepAside(path, error)) {
        Log::Error(path.string() + ": " + problem + "; kept aside as " +
                   aside->filename().string() + ", starting empty");
    } else {
        Log::Error(path.string() + ": " + problem + "; " + error +
                   ", so it is left in place and not overwritten");
        out.writable = false;
        out.refusal =
            path.string() + " is damaged and could not be kept aside, so it is not overwritten";
    }
    return out;
}

bool WriteObjectFile(const std::filesystem::path& path, const nlohmann::json& entries,
                     std::string& error) {
    nlohmann::json disk = nlohmann::json::object();
    for (auto& [key, value] : entries.items())
        disk[key] = ValueToDisk(value);
    return WriteFileAtomic(path, disk.dump(2) + "\n", error);
}

} // namespace Dravik::Store
