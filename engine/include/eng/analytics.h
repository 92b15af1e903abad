#pragma once
// Usage analytics: named events with a few parameters; nothing is read back.
// The desktop stand-in appends one JSON line per event to "analytics.jsonl" in the documents folder:
// {"time": epoch seconds, "ms": clock millis, "name": ..., "params": {...}, "key": the API key}.
// Events are queued and written once a frame, after the frame's work, so logging never waits
// on the disk in the middle of game code; flush() writes the queue at once (exit, tests).
#include <memory>
#include <string>
#include <vector>

#include "eng/json.h"

namespace eng {

struct AnalyticsEvent {
    std::string name;
    Json params = Json::object();
    int64_t time = 0;  // epoch seconds
};

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Starts the service with the app's key for this platform (empty: no key, as on a simulator).
    virtual void start(const std::string& apiKey) = 0;
    virtual void logEvent(const std::string& name, const Json& params) = 0;
    virtual void flush() = 0;
};

AnalyticsService& analyticsService();
void setAnalyticsService(std::unique_ptr<AnalyticsService> service);

namespace analyticsStandIn {
// Every event logged since the start or the last reset, oldest first.
const std::vector<AnalyticsEvent>& logged();
const std::string& apiKey();
void reset();
} // namespace analyticsStandIn

} // namespace eng
