// What the stores remember for the rest of one run, beside the files: changes the disk
// refused (a read-only or full save folder), so the run goes on with them; files that
// must not be overwritten (damaged, and they could not be kept aside); and the lines
// already logged, so a store that is read on every call says each thing once. Main
// thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace Dravik::Store {

// Entries the disk refused for `path`, newest first over what the file holds.
std::optional<nlohmann::json> UnsavedEntries(const std::filesystem::path& path);
void KeepUnsaved(const std::filesystem::path& path, const nlohmann::json& entries);
void ForgetUnsaved(const std::filesystem::path& path);

// A damaged file that stays in place: nothing is written over it this run.
void ProtectFile(const std::filesystem::path& path);
bool IsProtected(const std::filesystem::path& path);

// Logs `line` unless this run already logged the very same line.
void LogOnce(LogLevel level, const std::string& line);
// One warning per save folder for writes the disk refuses; the run plays on.
void WarnCannotSave(const std::filesystem::path& path, const std::string& why);

// Forgets all of the above (a test or a fuzzer that starts over in the same folder).
void ForgetRunMemory();

} // namespace Dravik::Store
