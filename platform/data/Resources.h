// Resource loading by path relative to the data folder. A path that is absolute, or
// that would leave the data folder (through "..", or a link), is refused with a clear
// error: level files and tables name resources, and they must never reach elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik {

class Resources {
public:
    static void SetRoot(const std::filesystem::path& dataFolder);
    static const std::filesystem::path& Root();

    // The file a resource path names. A path without an extension also matches
    // "<path>.json", ".csv" and ".txt". Fills `error` and returns nothing when refused
    // or missing.
    static std::optional<std::filesystem::path> Resolve(std::string_view resourcePath, std::string& error);
    // True when the path stays inside the data folder (the file need not exist).
    static bool IsConfined(std::string_view resourcePath, std::string& error);
    static bool ReadText(std::string_view resourcePath, std::string& out, std::string& error);
    // Resource paths of the files directly in a folder with the given extension, sorted.
    static std::vector<std::string> List(std::string_view folder, std::string_view extension);
};

} // namespace Dravik
