// The engine log: one line per message with a level. Game diagnostics format their own
// lines and write them here. Tests capture lines through a sink. Not thread-safe: the
// game runs on one thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Dravik {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }

using Sink = std::function<void(LogLevel, std::string_view)>;
// Replaces where lines go (default: standard error). Returns the previous sink.
Sink SetSink(Sink sink);
// Lines at or above `level` reach the sink; a headless run keeps stdout for its summary.
void SetMinimumLevel(LogLevel level);
const char* LevelName(LogLevel level);
} // namespace Log

// True in development builds and in runs inside the level editor, where game
// diagnostics are written.
bool IsDebugBuild();
// Tests flip this to check both kinds of build in one binary (the editor counts either way).
void SetDebugBuildOverride(int value); // -1 = use the build's own flag, 0 = release, 1 = debug

} // namespace Dravik
