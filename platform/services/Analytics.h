// The analytics service: the game initialises it once and logs named events with a
// value. By default events are appended as JSON lines to analytics.jsonl in the save
// folder; tests swap in an in-memory sink. Transport, batching and upload are outside
// the game: a phone build replaces the sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik {

struct AnalyticsEvent {
    std::string name;
    double value = 0;
};

class Analytics {
public:
    using Sink = std::function<void(const AnalyticsEvent&)>;

    // Sets up the default file sink unless a sink was installed; safe to call again.
    static void Initialize();
    static void LogEvent(std::string_view name, double value);
    // Replaces where events go; an empty sink restores the default file sink.
    static void SetSink(Sink sink);
    static bool Initialized() { return initialized_; }
    static void ResetForTests() { initialized_ = false; sink_ = nullptr; }

private:
    static void WriteToFile(const AnalyticsEvent& e);
    static inline bool initialized_ = false;
    static inline Sink sink_;
};

// Collects events in memory (tests and headless summaries).
class AnalyticsRecorder {
public:
    AnalyticsRecorder();
    ~AnalyticsRecorder();
    const std::vector<AnalyticsEvent>& Events() const { return events_; }
    int Count(std::string_view name) const;

private:
    std::vector<AnalyticsEvent> events_;
};

} // namespace Dravik
