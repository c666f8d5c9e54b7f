// One JSON object per file, the layout both stores use: key -> value (disk form, see
// SaveValue.h). Loading a damaged file logs one line, keeps the file aside and yields
// an empty object; if it cannot be kept aside, writing is refused for that file so the
// damaged copy is never overwritten.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace Dravik::Store {

struct LoadedObject {
    nlohmann::json entries = nlohmann::json::object(); // memory form
    bool writable = true;
    bool existed = false; // the file was there and read whole: it holds `entries`
    std::string refusal;  // why writing is refused, when it is
};

LoadedObject LoadObjectFile(const std::filesystem::path& path);
bool WriteObjectFile(const std::filesystem::path& path, const nlohmann::json& entries,
                     std::string& error);

} // namespace Dravik::Store
