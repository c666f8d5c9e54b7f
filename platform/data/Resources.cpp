/*
 * Finds and reads resource files by paths relative to one data folder. Lookups and listings pass
 * through IsConfined first, which refuses absolute paths and those that lead out of the folder.
 * Resolve then turns a path into a file, trying a few extensions, and ReadBytes loads it under a
 * size limit. The folder and the set of paths already accepted are shared state, and SetRoot
 * changes both together.
 */
#include "platform/data/Resources.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <unordered_set>

namespace Dravik {
namespace fs = std::filesystem;

namespace {
// Until SetRoot is called this is "data", relative to the working directory.
fs::path& RootSlot() {
    static fs::path root = "data";
    return root;
}

// Resource paths already found inside the data folder. A level names the same clips and
// templates hundreds of times, and each check walks every folder of the path through
// the file system (in a web page a slow call each): a path is asked about once per
// data folder. The data folder is the game's own and does not change under a run.
std::unordered_set<std::string>& ConfinedSlot() {
    static std::unordered_set<std::string> confined;
    return confined;
}

// Compares whole path parts, not characters, so with root /game/data the path /game/data2/x is
// outside: "data2" differs from "data". The root itself counts as inside.
bool Within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), e = root.end();
    auto q = p.begin();
    for (; r != e; ++r, ++q) {
        if (r->empty()) continue; // trailing separator
        if (q == p.end() || *q != *r) return false;
    }
    return true;
}
// Uses a larger unit for exact multiples alone: 2048 gives "2 KB", 1536 stays "1536 bytes".
std::string SizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}
} // namespace

void Resources::SetRoot(const fs::path& dataFolder) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(dataFolder, ec);
    RootSlot() = ec ? dataFolder : canon;
    // Accepted paths were judged against the old folder and must be checked again.
    ConfinedSlot().clear();
}

const fs::path& Resources::Root() { return RootSlot(); }

bool Resources::IsConfined(std::string_view resourcePath, std::string& error) {
    if (resourcePath.empty()) {
        error = "empty resource path";
        return false;
    }
    fs::path rel(resourcePath);
    // The leading separators are tested apart because on Windows a path without a drive is not
    // absolute.
    if (rel.is_absolute() || resourcePath.front() == '/' || resourcePath.front() == '\\') {
        error = "resource path \"" + std::string(resourcePath) + "\" is absolute; expected a path inside the data folder";
        return false;
    }
    std::unordered_set<std::string>& confined = ConfinedSlot();
    if (confined.count(std::string(resourcePath))) return true;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(Root(), ec);
    // Resolves links and ".." but does not need the file to exist: under /game/data, "a/../b.json"
    // stays inside and "../x" becomes /game/x, which is refused. A missing file is left for
    // Resolve to report.
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec || !Within(root, full)) {
        error = "resource path \"" + std::string(resourcePath) + "\" leaves the data folder";
        return false;
    }
    confined.emplace(resourcePath);
    return true;
}

std::optional<fs::path> Resources::Resolve(std::string_view resourcePath, std::string& error) {
    if (!IsConfined(resourcePath, error)) return std::nullopt;
    fs::path base = Root() / fs::path(resourcePath);
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base;
    if (fs::exists(base, ec) && !fs::is_directory(base, ec)) {
        // A pipe or a device would block the start or never end.
        error = base.string() + " is not a regular file";
        return std::nullopt;
    }
    // A folder also gets here, so "levels" can still mean levels.json beside a folder of that
    // name. The first extension that fits wins.
    if (!fs::path(resourcePath).has_extension()) {
        for (const char* ext : {".json", ".csv", ".txt"}) {
            fs::path withExt = base;
            withExt += ext;
            if (fs::is_regular_file(withExt, ec)) return withExt;
        }
    }
    // ReadBytes searches this message for "not found" before it tries its default extension, so
    // keep those words.
    error = "resource \"" + std::string(resourcePath) + "\" not found in " + Root().string();
    return std::nullopt;
}

// On failure out may hold part of the file, so callers must go by the result.
bool Resources::ReadBytes(std::string_view resourcePath, std::string_view defaultExtension, size_t maxBytes,
                          std::vector<uint8_t>& out, std::string& error, fs::path* fileRead) {
    out.clear();
    std::string resolveError;
    auto file = Resolve(resourcePath, resolveError);
    if (!file && !defaultExtension.empty() && !fs::path(resourcePath).has_extension() &&
        resolveError.find("not found") != std::string::npos)
        file = Resolve(std::string(resourcePath) + std::string(defaultExtension), resolveError);
    if (!file) {
        error = resolveError;
        return false;
    }
    if (fileRead) *fileRead = *file;
    std::error_code ec;
    const uintmax_t size = fs::file_size(*file, ec);
    auto tooLarge = [&] {
        error = file->string() + " is larger than " + SizeText(maxBytes) + ", the most read of such a file";
        return false;
    };
    if (!ec && size > maxBytes) return tooLarge();
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file->string();
        return false;
    }
    // Read in steps up to the limit: the size asked above may already be stale.
    const size_t step = size_t{1} << 16;
    size_t have = 0;
    // The spare byte lets one read meet the end of the file: 40 bytes go into a buffer of 41, the
    // read comes up short and the loop stops. It also shows a file that has grown past maxBytes.
    out.resize(std::min<size_t>(ec ? step : static_cast<size_t>(size), maxBytes) + 1);
    while (true) {
        if (have == out.size()) {
            if (have > maxBytes) return tooLarge();
            out.resize(std::min(have + step, maxBytes + 1));
        }
        in.read(reinterpret_cast<char*>(out.data() + have), static_cast<std::streamsize>(out.size() - have));
        have += static_cast<size_t>(in.gcount());
        if (have > maxBytes) return tooLarge();
        if (!in) break;
    }
    // A short read at the end sets the fail state too, so reaching the end is what marks success.
    if (in.bad() || !in.eof()) {
        error = "cannot read " + file->string();
        return false;
    }
    out.resize(have);
    return true;
}

bool Resources::ReadText(std::string_view resourcePath, std::string& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(resourcePath, {}, ResourceLimits::kText, bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Looks in this one folder, not below it. The extension includes its dot, as in ".json". A refused
// or unreadable folder gives an empty list.
std::vector<std::string> Resources::List(std::string_view folder, std::string_view extension) {
    std::vector<std::string> out;
    std::string error;
    if (!IsConfined(folder, error)) return out;
    std::error_code ec;
    fs::path dir = Root() / fs::path(folder);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().extension() != extension) continue;
        // Built from the folder as given, with forward slashes, so that each name can be passed
        // back to Resolve or ReadBytes.
        out.push_back((fs::path(folder) / entry.path().filename()).generic_string());
    }
    // Directory order is unspecified; sorting gives the same list on each system.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Dravik
