// The local-notification stand-in: a schedule file in the documents folder, checked every second.
#include <algorithm>

#include "eng/app.h"
#include "eng/clock.h"
#include "eng/log.h"
#include "eng/notifications.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "native_ui/in_window.h"
#include "notifications/desktop_notify.h"

namespace eng {

namespace {
const char* const kScheduleFile = ".notifications.json";
const char* const kTitle = "Bloomreap";
const size_t kMaxScheduled = 256;  // a phone keeps a few dozen; more means a runaway caller

Json toJson(const LocalNotification& n) {
    return Json{{"id", n.id}, {"text", n.text}, {"badge", n.badge}, {"data", n.data}, {"fireAt", n.fireAt}};
}

// Only id and fireAt are required; the other fields fall back to an empty or zero value when
// missing or of the wrong type. Id 0 is refused.
bool fromJson(const Json& j, LocalNotification& n) {
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_unsigned() || !j.contains("fireAt") ||
        !j["fireAt"].is_number_integer())
        return false;
    n.id = j["id"].get<uint64_t>();
    n.fireAt = j["fireAt"].get<int64_t>();
    // The type is tested first because value() with a string default throws when the stored value
    // is not a string.
    n.text = j.value("text", Json("")).is_string() ? j.value("text", std::string()) : std::string();
    n.badge = j.contains("badge") && j["badge"].is_number_integer() ? j["badge"].get<int>() : 0;
    n.data = j.contains("data") && j["data"].is_object() ? j["data"] : Json::object();
    return n.id != 0;
}

// scheduled_ is the working copy of the schedule file. Operations that use it call load() first,
// and those that change it call save() before they return.
class FileLocalNotifications : public LocalNotifications {
public:
    uint64_t schedule(int64_t delaySeconds, const std::string& text, int badge, const Json& data) override {
        load();
        // The list is in order of scheduling, so a full one drops the entry scheduled longest ago,
        // not the one due soonest.
        if (scheduled_.size() >= kMaxScheduled) scheduled_.erase(scheduled_.begin());
        // The time is stored as absolute epoch seconds, so it still holds after a restart. A
        // negative delay counts as zero: at 1000, a delay of -5 gives fireAt 1000.
        LocalNotification n{nextId_++, text, badge, data.is_object() ? data : Json::object(),
                            clock().epochSeconds() + std::max<int64_t>(delaySeconds, 0)};
        scheduled_.push_back(n);
        save();
        ensureTicking();
        return n.id;
    }

    bool cancel(uint64_t id) override {
        load();
        auto removed = std::erase_if(scheduled_, [id](const LocalNotification& n) { return n.id == id; });
        if (removed) save();
        return removed > 0;
    }

    std::vector<LocalNotification> scheduled() const override {
        const_cast<FileLocalNotifications*>(this)->load();
        return scheduled_;
    }

    void setListener(std::function<void(const LocalNotification&)> listener) override {
        listener_ = std::move(listener);
    }

    void start() {
        // Forgetting the path makes load() read the file again even when the folder has not
        // changed.
        loadedFrom_.clear();
        load();
        fireDue(true);
        ensureTicking();
    }

    void fireDue(bool atStart = false) {
        load();
        int64_t now = clock().epochSeconds();
        std::vector<LocalNotification> due;
        for (const auto& n : scheduled_)
            if (n.fireAt <= now) due.push_back(n);
        if (due.empty()) return;
        // Due entries leave the list and the file before a listener runs, so a listener may
        // schedule or cancel without disturbing the loop over the copy. With now at 100, entries
        // for 98 and 100 fire and 101 stays.
        std::erase_if(scheduled_, [now](const LocalNotification& n) { return n.fireAt <= now; });
        save();
        for (const auto& n : due) {
            bool onDesktop = detail::inWindow() && detail::showDesktopNotification(kTitle, n.text);
            fired_.push_back(FiredNotification{n, now, atStart, onDesktop});
            if (listener_) listener_(n);
        }
    }

    // The schedule file is left as it is; with loadedFrom_ empty, the next operation reads it
    // again.
    void reset() {
        timers().cancel(ticker_);
        scheduled_.clear();
        fired_.clear();
        loadedFrom_.clear();
        listener_ = {};
        nextId_ = 1;
    }

    std::vector<FiredNotification> fired_;

private:
    // The schedule follows the documents folder (tests move it between runs).
    void load() {
        auto file = storage().path(kScheduleFile, Folder::Documents);
        // For an unchanged path the list in memory counts, and edits made to the file by others
        // are not seen until start().
        if (file == loadedFrom_) return;
        // Set before reading, because save() writes to this path when the file turns out
        // unreadable.
        loadedFrom_ = file;
        scheduled_.clear();
        nextId_ = 1;
        auto text = readFile(file);
        if (!text) return;
        Json doc = Json::parse(*text, nullptr, false);
        bool ok = doc.is_object() && doc.contains("scheduled") && doc["scheduled"].is_array();
        if (ok) {
            for (const auto& entry : doc["scheduled"]) {
                LocalNotification n;
                if (!fromJson(entry, n)) {
                    ok = false;
                    break;
                }
                scheduled_.push_back(n);
                nextId_ = std::max(nextId_, n.id + 1);
            }
            // The stored counter keeps ids of fired or cancelled entries from being given out
            // again. Entries 3 and 7 alone lead to 8; a stored nextId of 12 raises that to 12.
            if (doc.contains("nextId") && doc["nextId"].is_number_unsigned())
                nextId_ = std::max(nextId_, doc["nextId"].get<uint64_t>());
        }
        // One bad entry discards the whole schedule, and the file is overwritten with an empty
        // one. A missing file has already returned above without a warning.
        if (!ok) {
            logWarning("notifications: the schedule file was unreadable and starts again empty");
            scheduled_.clear();
            nextId_ = 1;
            save();
        }
    }

    void save() {
        Json list = Json::array();
        for (const auto& n : scheduled_) list.push_back(toJson(n));
        std::string error;
        if (!writeFileAtomic(loadedFrom_, Json{{"nextId", nextId_}, {"scheduled", list}}.dump(), &error))
            logWarning("notifications: cannot write the schedule: " + error);
    }

    void ensureTicking() {
        // An active ticker is kept, so repeated schedule() calls do not pile up timers.
        if (timers().isActive(ticker_)) return;
        ticker_ = timers().performWithDelay(1000, [this](const TimerEvent&) { fireDue(); }, 0);
    }

    std::vector<LocalNotification> scheduled_;
    std::filesystem::path loadedFrom_;
    uint64_t nextId_ = 1;
    std::function<void(const LocalNotification&)> listener_;
    TimerHandle ticker_;
};

// Push without a server: tags live in memory, registering just reports whether start() was called,
// and open() plays the part of a message the player tapped.
class StandInPush : public PushService {
public:
    void start(const std::string& appKey, const std::string& senderId, OpenedHandler handler) override {
        appKey_ = appKey;
        senderId_ = senderId;
        handler_ = std::move(handler);
        started_ = true;
    }
    bool isStarted() const override { return started_; }
    bool registerForPushNotifications() override { return started_; }
    void getTags(std::function<void(const Json& tags)> done) override {
        if (done) done(tags_);
    }
    void deleteTags(const std::vector<std::string>& keys) override {
        for (const auto& k : keys) tags_.erase(k);
    }
    void sendTags(const Json& tags) override {
        // Merges key by key: {a:1} updated with {a:2, b:3} becomes {a:2, b:3}. Anything but an
        // object is ignored.
        if (tags.is_object()) tags_.update(tags);
    }
    bool open(const std::string& message, const Json& data) {
        if (!handler_) return false;
        handler_(message, data);
        return true;
    }
    void reset() { *this = StandInPush(); }

    Json tags_ = Json::object();

private:
    std::string appKey_, senderId_;
    OpenedHandler handler_;
    bool started_ = false;
};

std::unique_ptr<LocalNotifications>& localSlot() {
    static std::unique_ptr<LocalNotifications> s = std::make_unique<FileLocalNotifications>();
    return s;
}
std::unique_ptr<PushService>& pushSlot() {
    static std::unique_ptr<PushService> s = std::make_unique<StandInPush>();
    return s;
}
// Null when another implementation has been set; the notificationStandIn functions then do nothing
// or return an empty result.
FileLocalNotifications* localStandIn() { return dynamic_cast<FileLocalNotifications*>(localSlot().get()); }
StandInPush* pushStandIn() { return dynamic_cast<StandInPush*>(pushSlot().get()); }
} // namespace

LocalNotifications& localNotifications() { return *localSlot(); }
PushService& pushService() { return *pushSlot(); }
// Null is ignored, so the slot is not emptied this way. A replacement destroys the former service,
// and references obtained from localNotifications() before it must not be used afterwards.
void setLocalNotifications(std::unique_ptr<LocalNotifications> service) {
    if (service) localSlot() = std::move(service);
}
void setPushService(std::unique_ptr<PushService> service) {
    if (service) pushSlot() = std::move(service);
}

namespace notificationStandIn {
void start() {
    if (auto s = localStandIn()) s->start();
}
void fireDue() {
    if (auto s = localStandIn()) s->fireDue();
}
// Returns a reference to the live list: it grows as notifications fire and is emptied by reset().
const std::vector<FiredNotification>& fired() {
    static const std::vector<FiredNotification> none;
    auto s = localStandIn();
    return s ? s->fired_ : none;
}
Json pushTags() {
    auto s = pushStandIn();
    return s ? s->tags_ : Json::object();
}
bool openMessage(const std::string& message, const Json& additionalData) {
    auto s = pushStandIn();
    return s && s->open(message, additionalData);
}
void reset() {
    if (auto s = localStandIn()) s->reset();
    if (auto s = pushStandIn()) s->reset();
}
} // namespace notificationStandIn

} // namespace eng
