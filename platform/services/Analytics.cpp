#include "platform/services/Analytics.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Dravik {

void Analytics::Initialize() { initialized_ = true; }

void Analytics::LogEvent(std::string_view name, double value) {
    AnalyticsEvent e{std::string(name), value};
    if (sink_) {
        sink_(e);
        return;
    }
    WriteToFile(e);
}

void Analytics::SetSink(Sink sink) { sink_ = std::move(sink); }

void Analytics::WriteToFile(const AnalyticsEvent& e) {
    const std::string& dir = Application::SaveDir();
    if (dir.empty()) return; // no save folder chosen (a test or a tool): nowhere to append
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // One line per event; appending a line is as much as a crash can lose.
    std::ofstream out(std::filesystem::path(dir) / "analytics.jsonl", std::ios::app);
    if (!out) {
        Log::Warning("analytics: cannot append to " + (std::filesystem::path(dir) / "analytics.jsonl").string());
        return;
    }
    nlohmann::json line = {{"event", e.name}, {"value", e.value}};
    out << line.dump() << "\n";
}

AnalyticsRecorder::AnalyticsRecorder() {
    Analytics::SetSink([this](const AnalyticsEvent& e) { events_.push_back(e); });
}

AnalyticsRecorder::~AnalyticsRecorder() { Analytics::SetSink(nullptr); }

int AnalyticsRecorder::Count(std::string_view name) const {
    int n = 0;
    for (auto& e : events_) n += e.name == name ? 1 : 0;
    return n;
}

} // namespace Dravik
