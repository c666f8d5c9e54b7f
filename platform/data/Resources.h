// Resource loading by path relative to the data folder. A path that is absolute, or
// that would leave the data folder (through "..", or a link), is refused with a clear
// error: level files and tables name resources, and they must never reach elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik {

// The most the game reads of one resource of each kind: far above any file it ships
// (the largest font is under 1 MB, the largest level 50 KB), low enough that a damaged
// or foreign file cannot take the memory.
struct ResourceLimits {
    static constexpr size_t kText = size_t{4} << 20;   // scenes, levels, settings, tables
    static constexpr size_t kFont = size_t{32} << 20;
    static constexpr size_t kSound = size_t{64} << 20;
    static constexpr size_t kImage = size_t{16} << 20;
};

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
    // The one reader of a resource's bytes: resolves the path (trying `defaultExtension`,
    // e.g. ".ttf", when the path has none), reads only a regular file and at most
    // `maxBytes` of it. False with `error` naming the file and what is wrong; `file`
    // gets the file read, for messages.
    static bool ReadBytes(std::string_view resourcePath, std::string_view defaultExtension, size_t maxBytes,
                          std::vector<uint8_t>& out, std::string& error, std::filesystem::path* file = nullptr);
    // A text resource (ReadBytes with the text limit).
    static bool ReadText(std::string_view resourcePath, std::string& out, std::string& error);
    // Resource paths of the files directly in a folder with the given extension, sorted.
    static std::vector<std::string> List(std::string_view folder, std::string_view extension);
};

} // namespace Dravik
