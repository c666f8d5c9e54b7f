// One JSON object per file, the layout both stores use: key -> value (disk form, see
// SaveValue.h). Loading a damaged file logs one line, keeps the file aside and yields
// an empty object; if it cannot be kept aside, writing is refused for that file so the
// damaged copy is never overwritten. Something that is not a regular file (a pipe, a
// device, a folder) is left alone and ignored. Changes the disk refused this run are
// read back from memory (RunMemory.h).
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace Dravik::Store {

// Store files are flat: a value may nest this deep, the object itself counting as one.
constexpr int kMaxStoreNesting = 32;

struct LoadedObject {
    nlohmann::json entries = nlohmann::json::object(); // memory form
    bool writable = true;
    bool existed = false; // the file was there and read whole: it holds `entries`
    std::string refusal;  // why writing is refused, when it is
};

LoadedObject LoadObjectFile(const std::filesystem::path& path);
bool WriteObjectFile(const std::filesystem::path& path, const nlohmann::json& entries,
                     std::string& error);

// Why `text` is not a store file (not JSON, nested deeper than kMaxStoreNesting, not an
// object, a bad entry), or empty when it is one; fills `entries` (memory form).
std::string DecodeObjectText(const std::string& text, nlohmann::json& entries);

// Keeps a file whose content the caller found wrong aside, with one line naming the
// file and `problem`; when it cannot be moved, it stays and is never overwritten.
void SetAsideDamaged(const std::filesystem::path& path, const std::string& problem);

} // namespace Dravik::Store
