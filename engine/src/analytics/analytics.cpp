// The analytics stand-in: JSON lines in the documents folder, written once a frame.
#include "eng/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include "eng/clock.h"
#include "eng/log.h"
#include "eng/storage.h"
#include "eng/timers.h"

namespace eng {

namespace {
const char* const kFileName = "analytics.jsonl";

// Each event goes two ways: into logged_, which stays in memory for the accessors below, and as a
// line of text into queue_, which flush() appends to the file.
class JsonLinesAnalytics : public AnalyticsService {
public:
    // The key is added to lines logged from now on; lines already queued stay as they are.
    void start(const std::string& apiKey) override { key_ = apiKey; }

    void logEvent(const std::string& name, const Json& params) override {
        // Params that are not an object, such as a bare 5 or null, are recorded as an empty
        // object.
        AnalyticsEvent event{name, params.is_object() ? params : Json::object(), clock().epochSeconds()};
        Json line{{"time", event.time}, {"ms", clock().millis()}, {"name", name}, {"params", event.params}};
        if (!key_.empty()) line["key"] = key_;
        // An indent of -1 keeps the record on one line, and line breaks inside strings are
        // escaped. The replace handler swaps invalid UTF-8 for a replacement character where the
        // default would throw.
        queue_ += line.dump(-1, ' ', false, Json::error_handler_t::replace);
        queue_ += '\n';
        logged_.push_back(std::move(event));
        // The first event starts the timer; further ones before it fires just join the queue and
        // share its write.
        if (!timers().isActive(flushTimer_))
            flushTimer_ = timers().performWithDelay(0, [this](const TimerEvent&) { flush(); });
    }

    // One write() of whole lines on a file opened for appending: a crash loses at most the queue,
    // never half a line of what is already there.
    void flush() override {
        // Also covers a timer that fires after dropQueue() has emptied the queue: the file is not
        // even opened.
        if (queue_.empty()) return;
        auto file = storage().path(kFileName, Folder::Documents);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (!warned_) logWarning("analytics: cannot open " + file.string());
            warned_ = true;
            // Dropped so that the queue cannot grow without end while the file stays unavailable.
            // The warning is given once.
            queue_.clear();
            return;
        }
        const char* data = queue_.data();
        size_t left = queue_.size();
        while (left > 0) {
            // write() may take fewer bytes than asked: after 10 of 30, the next round starts at
            // byte 10 with 20 left.
            ssize_t n = ::write(fd, data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<size_t>(n);
        }
        ::close(fd);
        queue_.clear();
    }

    void dropQueue() { queue_.clear(); }

    std::vector<AnalyticsEvent> logged_;
    std::string key_;

private:
    std::string queue_;
    TimerHandle flushTimer_;
    bool warned_ = false;
};

std::unique_ptr<AnalyticsService>& slot() {
    static std::unique_ptr<AnalyticsService> service = std::make_unique<JsonLinesAnalytics>();
    return service;
}
JsonLinesAnalytics* standIn() { return dynamic_cast<JsonLinesAnalytics*>(slot().get()); }
} // namespace

AnalyticsService& analyticsService() { return *slot(); }
void setAnalyticsService(std::unique_ptr<AnalyticsService> service) {
    if (service) slot() = std::move(service);
}

namespace analyticsStandIn {
const std::vector<AnalyticsEvent>& logged() {
    // Gives the returned reference something lasting to point to when another service is
    // installed.
    static const std::vector<AnalyticsEvent> none;
    auto s = standIn();
    return s ? s->logged_ : none;
}
const std::string& apiKey() {
    static const std::string none;
    auto s = standIn();
    return s ? s->key_ : none;
}
// Discards unwritten lines without flushing them; what is already in the file stays.
void reset() {
    if (auto s = standIn()) {
        s->dropQueue();
        s->logged_.clear();
        s->key_.clear();
    }
}
} // namespace analyticsStandIn

} // namespace eng
