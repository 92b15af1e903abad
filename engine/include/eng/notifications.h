#pragma once
// Local notifications and the push service, as a phone offers them.
//
// LocalNotifications schedules a text to appear after a delay, with a badge number and open data,
// and cancels it. The desktop stand-in keeps its schedule in the documents folder
// (".notifications.json"), fires what is due while the game runs (a desktop notification through
// libnotify when there is a window; recorded headless), and at the next start fires what fell due
// while the game was closed. A corrupt schedule file reads as empty and is rewritten.
//
// PushService registers the device with a push provider; the stand-in answers at once with an id
// of its own and keeps the device's tags in memory. Opened push messages reach the handler the game
// registered; tests deliver one with openMessage().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/json.h"

namespace eng {

struct LocalNotification {
    uint64_t id = 0;
    std::string text;
    int badge = 0;
    Json data = Json::object();  // open data handed back when it fires
    int64_t fireAt = 0;          // epoch seconds
};

struct FiredNotification {
    LocalNotification notification;
    int64_t firedAt = 0;     // epoch seconds
    bool whileClosed = false;  // it fell due while the game was not running
    bool shownOnDesktop = false;
};

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // Returns the id of the scheduled notification (never 0).
    virtual uint64_t schedule(int64_t delaySeconds, const std::string& text, int badge, const Json& data) = 0;
    // False when no notification of that id is scheduled.
    virtual bool cancel(uint64_t id) = 0;
    virtual std::vector<LocalNotification> scheduled() const = 0;
    // Called when a notification fires while the game runs.
    virtual void setListener(std::function<void(const LocalNotification&)> listener) = 0;
};

class PushService {
public:
    virtual ~PushService() = default;
    using OpenedHandler = std::function<void(const std::string& message, const Json& additionalData)>;
    // Starts the service; the handler receives messages the player opened.
    virtual void start(const std::string& appKey, const std::string& senderId, OpenedHandler handler) = 0;
    virtual bool isStarted() const = 0;
    // Asks for permission and a registration; true when the platform accepted the request.
    virtual bool registerForPushNotifications() = 0;
    virtual void getTags(std::function<void(const Json& tags)> done) = 0;
    virtual void deleteTags(const std::vector<std::string>& keys) = 0;
    virtual void sendTags(const Json& tags) = 0;
};

LocalNotifications& localNotifications();
PushService& pushService();
void setLocalNotifications(std::unique_ptr<LocalNotifications> service);
void setPushService(std::unique_ptr<PushService> service);

namespace notificationStandIn {
// Reads the schedule file (again) and fires what fell due while the game was closed; the frame loop
// then fires the rest when due. Called at start-up once storage knows the documents folder.
void start();
// Fires what is due now (the stand-in's per-second check calls it).
void fireDue();
const std::vector<FiredNotification>& fired();
// The push stand-in's device tags.
Json pushTags();
// Delivers an opened push message to the handler, as a tap on it would.
bool openMessage(const std::string& message, const Json& additionalData);
void reset();
} // namespace notificationStandIn

} // namespace eng
