/*
 * Filters log lines by level and passes them to the installed sink, or to standard error when
 * there is none. It also decides whether diagnostics count as on: the editor flag wins, then the
 * override, then the build's own flag.
 */
#include "platform/core/Log.h"

#include <cstdio>

#include "platform/core/Application.h"

namespace Dravik {
namespace {
Log::Sink& CurrentSink() {
    // Built on first use, so a line logged during static initialization still finds a constructed
    // sink.
    static Log::Sink sink;
    return sink;
}
LogLevel& MinimumLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
int g_debugOverride = -1;
} // namespace

namespace Log {
void Write(LogLevel level, std::string_view message) {
    if (static_cast<int>(level) < static_cast<int>(MinimumLevel())) return;
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

Sink SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void SetMinimumLevel(LogLevel level) { MinimumLevel() = level; }

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}
} // namespace Log

bool IsDebugBuild() {
    // A level designer editing a level wants the game's diagnostics whatever the build.
    if (Application::IsEditor()) return true;
    if (g_debugOverride >= 0) return g_debugOverride == 1;
#ifdef DRAVIK_DEBUG_BUILD
    return true;
#else
    return false;
#endif
}

void SetDebugBuildOverride(int value) { g_debugOverride = value; }

} // namespace Dravik
