#include "platform/data/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Dravik {
namespace fs = std::filesystem;

namespace {
fs::path& RootSlot() {
    static fs::path root = "data";
    return root;
}

bool Within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), e = root.end();
    auto q = p.begin();
    for (; r != e; ++r, ++q) {
        if (r->empty()) continue; // trailing separator
        if (q == p.end() || *q != *r) return false;
    }
    return true;
}
} // namespace

void Resources::SetRoot(const fs::path& dataFolder) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(dataFolder, ec);
    RootSlot() = ec ? dataFolder : canon;
}

const fs::path& Resources::Root() { return RootSlot(); }

bool Resources::IsConfined(std::string_view resourcePath, std::string& error) {
    if (resourcePath.empty()) {
        error = "empty resource path";
        return false;
    }
    fs::path rel(resourcePath);
    if (rel.is_absolute() || resourcePath.front() == '/' || resourcePath.front() == '\\') {
        error = "resource path \"" + std::string(resourcePath) + "\" is absolute; expected a path inside the data folder";
        return false;
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(Root(), ec);
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec || !Within(root, full)) {
        error = "resource path \"" + std::string(resourcePath) + "\" leaves the data folder";
        return false;
    }
    return true;
}

std::optional<fs::path> Resources::Resolve(std::string_view resourcePath, std::string& error) {
    if (!IsConfined(resourcePath, error)) return std::nullopt;
    fs::path base = Root() / fs::path(resourcePath);
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base;
    if (!fs::path(resourcePath).has_extension()) {
        for (const char* ext : {".json", ".csv", ".txt"}) {
            fs::path withExt = base;
            withExt += ext;
            if (fs::is_regular_file(withExt, ec)) return withExt;
        }
    }
    error = "resource \"" + std::string(resourcePath) + "\" not found in " + Root().string();
    return std::nullopt;
}

bool Resources::ReadText(std::string_view resourcePath, std::string& out, std::string& error) {
    auto file = Resolve(resourcePath, error);
    if (!file) return false;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file->string();
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::vector<std::string> Resources::List(std::string_view folder, std::string_view extension) {
    std::vector<std::string> out;
    std::string error;
    if (!IsConfined(folder, error)) return out;
    std::error_code ec;
    fs::path dir = Root() / fs::path(folder);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().extension() != extension) continue;
        out.push_back((fs::path(folder) / entry.path().filename()).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace Dravik
