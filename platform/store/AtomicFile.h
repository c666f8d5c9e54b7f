// Small-file persistence for the stores: whole-file reads, crash-safe writes (a
// temporary file in the same folder, flushed to disk, then renamed over the old one, so
// a crash leaves either the old or the new file), and keeping a damaged file aside
// under a fresh name so nothing the player saved is ever silently overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Dravik::Store {

// The folder saves and preferences live in: Application::SaveDir(), or the user's data
// folder when none was chosen.
std::filesystem::path SaveFolder();

// True for a plain file name that stays inside its folder: not empty, no '/', '\\',
// no "..", no ':' and no control characters. Fills `error` otherwise.
bool IsPlainFileName(std::string_view name, std::string& error);

// The largest store file read: saves are a few hundred bytes, so anything bigger is
// damage, not progress.
constexpr size_t kMaxStoreFileBytes = 1 << 20;

// Only a regular file is read (a FIFO would block the game, a device never ends), and
// at most `maxBytes` of it. NotRegular and TooLarge fill `error` as Failed does.
enum class ReadResult { Ok, Missing, Failed, NotRegular, TooLarge };
ReadResult ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error,
                         size_t maxBytes = kMaxStoreFileBytes);

// Creates the folder when missing, writes `bytes` to "<name>.tmp", flushes it and the
// folder to disk and renames it over `path`. On failure nothing at `path` changes and
// no temporary file is left.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Whether writes wait for the disk (on by default). A fuzzer that writes thousands of
// files a second turns it off; a crash then may lose the newest file, nothing more.
void SetDurableWrites(bool durable);

// Renames `path` to "<name>.corrupt-<n>" with the first unused n; returns the new path.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& path,
                                               std::string& error);

} // namespace Dravik::Store
