/*
 * Registers the device with the game server, starts the push service and keeps one local reminder
 * per name. `init` sends the id stored by an earlier run, and the server's reply later refreshes
 * that id, may replace the push tags and may switch reminders on. Until that switch `set`
 * schedules nothing, yet it still dispatches its event. `set` and `remove` share `notify_log_`,
 * which lives only in memory and starts empty in each run.
 */
#include "Plugin/notification/notification.h"

#include <ctime>

#include "Model/account.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Module/network/fnetwork.h"
#include "Module/ksutil/ksutil.h"
#include "Module/print/print.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/native_ui.h"
#include "eng/notifications.h"
#include "eng/random.h"

namespace {
const char* const kRegisterPath = "notification/init.php";
const char* const kMissingKey = "ERROR : one_signal_application_key没有设定                  ";
const char* const kMissingNumber = "ERROR : google_product_number没有设定                  ";
const char* const kNumberNotText = "ERROR : google_product_number作为文字列设定。                  ";
const char* const kNotFoundName = "ERROR : not found name";
const char* const kNotFoundTime = "ERROR : not found time";
const char* const kDefaultTexts[] = {
    "收集页已满。                                    ",
    "心全回复了。读读故事吧。                              ",
};
const char* const kDiscountTitle = "Discount!";
const char* const kButtonTitle = "Button Pressed!";
const char* const kButtonText = "ButtonID:";
const char* const kMessageTitle = "OneSignal Message";
const char* const kOk = "OK";

// The moment a reminder fires as a UTC calendar record.
eng::Json utcRecord(int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // `tm` counts years from 1900 and months, weekdays and days of the year from 0, while the
    // record counts the last three from 1. Sunday 1 January 2023 arrives as 123, 0, 0, 0 and
    // becomes year 2023, month 1, wday 1, yday 1.
    return eng::Json{{"year", tm.tm_year + 1900}, {"month", tm.tm_mon + 1}, {"day", tm.tm_mday},
                     {"hour", tm.tm_hour},        {"min", tm.tm_min},        {"sec", tm.tm_sec},
                     {"wday", tm.tm_wday + 1},    {"yday", tm.tm_yday + 1},  {"isdst", tm.tm_isdst > 0}};
}

// Ids may come as text or as a number, so 42 becomes "42"; other kinds give no value and leave the
// caller's id untouched.
std::optional<std::string> text(const eng::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return std::nullopt;
}
} // namespace

void Notification::init(const eng::Json& settings) {
    // The registration id of the last reply that carried one.
    if (auto info = readText(kInfoFile)) {
        // The file holds a whole earlier reply, written by `handleRegistration`, of which only the
        // id is used. A file that does not parse leaves `id_` unset.
        auto stored = eng::parseJson(*info);
        if (stored && stored->is_object() && stored->contains("id"))
            if (auto id = text((*stored)["id"])) id_ = *id;
    }
    // Registration with the game server.
    eng::Json fields{{"platform", eng::device().platformName()},
                     {"language", eng::device().localeLanguage()},
                     {"app_ver", g::app_ver ? g::app_ver : 1}};
    // A device without a stored id leaves the field out of the request instead of sending an empty
    // one.
    if (id_) fields["id"] = *id_;
    if (const eng::Json user = account::id(); !user.is_null()) fields["user_id"] = user;
    fnetwork().request(g::urlBase + kRegisterPath, "POST",
                       life_.guard([this](const ServerReply& reply) { handleRegistration(reply.body); }),
                       fields);
    // The folder of the plug-in.
    if (!existsDirectory(kFolder)) createDirectory(kFolder);
    // The push settings are the build's: a wrong one stops start-up.
    const eng::Json& key = settings.is_object() ? settings.value("one_signal_application_key", eng::Json()) : eng::Json();
    const eng::Json& number = settings.is_object() ? settings.value("google_product_number", eng::Json()) : eng::Json();
    // The null checks come before the type check because a null number is not a string either and
    // would otherwise be reported with the wrong message.
    if (key.is_null()) fatal(kMissingKey);
    if (number.is_null()) fatal(kMissingNumber);
    if (!number.is_string()) fatal(kNumberNotText);
    // The push service, with the handler for opened messages.
    eng::pushService().start(key.is_string() ? key.get<std::string>() : key.dump(), number.get<std::string>(),
                             life_.guard([this](const std::string& message, const eng::Json& data) {
                                 onOpened(message, data);
                             }));
    eng::localNotifications().setListener([](const eng::LocalNotification& n) {
        ksprint("notification received: " + n.data.dump());
    });
    is_initialized_ = true;
}

void Notification::handleRegistration(const eng::Json& reply) {
    if (!reply.is_object()) return;
    // A reply without an id skips the file as well, so the id from an earlier registration stays
    // on disk for the next start.
    if (reply.contains("id") && !reply["id"].is_null()) {
        if (auto id = text(reply["id"])) id_ = *id;
        if (reply.contains("tags") && reply["tags"].is_object() && eng::pushService().isStarted()) {
            eng::Json tags = reply["tags"];
            // The current tags are fetched first because deletion needs their keys; old tags the
            // server no longer lists would otherwise remain. `tags` is captured by value since the
            // callback must not depend on `reply` still existing.
            eng::pushService().getTags([tags](const eng::Json& current) {
                std::vector<std::string> keys;
                if (current.is_object())
                    for (auto it = current.begin(); it != current.end(); ++it) keys.push_back(it.key());
                eng::pushService().deleteTags(keys);
                eng::pushService().sendTags(tags);
            });
        }
        writeText(kInfoFile, reply.dump());
    }
    // The flag is only ever raised here: a later reply without `recovery` does not switch
    // reminders off again.
    if (reply.contains("recovery") && truthy(reply["recovery"])) is_recovery_push_ = true;
    if (reply.contains("alert") && reply["alert"].is_object()) alert_ = reply["alert"];
}

std::string Notification::textFor(const std::string& name) const {
    // A text the server sent for this name wins; otherwise one of the two default texts is picked
    // at random, whatever the name.
    if (alert_.contains(name) && alert_[name].is_string()) return alert_[name].get<std::string>();
    return kDefaultTexts[eng::random().range(0, 1)];
}

void Notification::set(const std::optional<std::string>& name, std::optional<int64_t> seconds) {
    if (!name) fatal(kNotFoundName);
    if (!seconds) fatal(kNotFoundTime);
    // The text is chosen at scheduling time, so alerts from a later reply do not change a reminder
    // already scheduled.
    std::string message = textFor(*name);
    if (is_recovery_push_) {
        // The old reminder is cancelled before its id is overwritten below, because afterwards
        // nothing here could reach it and both would fire.
        if (auto it = notify_log_.find(*name); it != notify_log_.end()) {
            eng::localNotifications().cancel(it->second);
            notify_log_.erase(it);
        }
        // The platform is given the delay, while the absolute time only travels in the data: 3600
        // seconds set at 1000000 is recorded as 1003600 in calendar form.
        int64_t fireAt = eng::clock().epochSeconds() + *seconds;
        eng::Json data{{"name", *name}, {"time", utcRecord(fireAt)}};
        notify_log_[*name] = eng::localNotifications().schedule(*seconds, message, 1, data);
    }
    // Dispatched even when reminders are off, so listeners cannot take it as proof that something
    // was scheduled.
    dispatchEvent(Event(kSetFinish, {{"value", *name}}));
}

int Notification::remove(const std::optional<std::string>& name) {
    if (!name) fatal(kNotFoundName);
    auto it = notify_log_.find(*name);
    // An unknown name returns before the event, so `kRemoveFinish` means a reminder was on record.
    if (it == notify_log_.end()) return -1;
    eng::localNotifications().cancel(it->second);
    notify_log_.erase(it);
    dispatchEvent(Event(kRemoveFinish, {{"value", *name}}));
    return 0;
}

// Scheduled reminders stay with the platform; only this run's bookkeeping goes.
Notification::~Notification() { eng::localNotifications().setListener({}); }

bool Notification::registerForPushNotifications() { return eng::pushService().registerForPushNotifications(); }

void Notification::onOpened(const std::string& message, const eng::Json& data) {
    // `discount` is tested first, so data carrying both keys shows the discount alert with the
    // push text and ignores the chosen button.
    if (data.is_object() && data.contains("discount")) {
        eng::nativeUi().showAlert(kDiscountTitle, message, {kOk});
    } else if (data.is_object() && data.contains("actionSelected")) {
        eng::nativeUi().showAlert(kButtonTitle, std::string(kButtonText) + my_tostring(data["actionSelected"]), {kOk});
    } else {
        eng::nativeUi().showAlert(kMessageTitle, message, {kOk});
    }
}

Notification& notification() { return AppObject<Notification>::get(); }
