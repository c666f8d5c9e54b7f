/*
 * Keeps what the stores must remember during a run in one static object, created on first use.
 * Paths pass through KeyOf before they are stored or looked up, so different spellings of a path
 * reach the same record.
 */
#include "platform/store/RunMemory.h"

#include <map>
#include <set>

namespace Dravik::Store {
namespace fs = std::filesystem;

namespace {
struct Memory {
    std::map<std::string, nlohmann::json> unsaved;
    std::set<std::string> protectedFiles;
    std::set<std::string> logged;
    std::set<std::string> warnedFolders;
};
Memory& State() {
    static Memory m;
    return m;
}
// In folder /home, "a/../prefs.json" and "prefs.json" both give "/home/prefs.json". Links are not
// resolved, and a relative path depends on the current folder.
std::string KeyOf(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    return (ec ? path : abs).lexically_normal().string();
}
} // namespace

std::optional<nlohmann::json> UnsavedEntries(const fs::path& path) {
    auto& unsaved = State().unsaved;
    auto it = unsaved.find(KeyOf(path));
    if (it == unsaved.end()) return std::nullopt;
    return it->second;
}

void KeepUnsaved(const fs::path& path, const nlohmann::json& entries) {
    State().unsaved[KeyOf(path)] = entries;
}

void ForgetUnsaved(const fs::path& path) {
    State().unsaved.erase(KeyOf(path));
}

void ProtectFile(const fs::path& path) {
    State().protectedFiles.insert(KeyOf(path));
}

bool IsProtected(const fs::path& path) {
    return State().protectedFiles.contains(KeyOf(path));
}

void LogOnce(LogLevel level, const std::string& line) {
    // After clearing, a line logged earlier can appear once more.
    auto& logged = State().logged;
    // A bound for fuzzers that damage files without end; a game says a few things.
    if (logged.size() > 4096) logged.clear();
    if (!logged.insert(line).second) return;
    Log::Write(level, line);
}

// Keyed by folder alone: a second file failing there, even for another reason, stays silent.
void WarnCannotSave(const fs::path& path, const std::string& why) {
    const std::string folder = KeyOf(path.parent_path());
    if (!State().warnedFolders.insert(folder).second) return;
    Log::Warning(why + "; playing on, but what this run changes is kept only until the game closes");
}

// Drops the protection marks too, so those files can be written again.
void ForgetRunMemory() {
    State() = Memory{};
}

} // namespace Dravik::Store
