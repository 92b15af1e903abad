#pragma once
// Notifications: registration with the game server ("notification/init.php", kept in "info.json")
// and the push service, and the game's local reminders ("charge", "fever"). Reminders are on only
// after a registration reply with `recovery`; a reminder set again replaces the one of its name.
#include <map>
#include <optional>
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/json.h"

class Notification : public EventObject {
public:
    static constexpr const char* kSetFinish = "notifications-set-finish";        // value = the name
    static constexpr const char* kRemoveFinish = "notifications-remove-finish";  // value = the name
    static constexpr const char* kInfoFile = "info.json";
    static constexpr const char* kFolder = "notification";

    // settings: one_signal_application_key (36-character UUID text), google_product_number (text).
    // A missing or wrongly typed setting stops start-up with its message.
    void init(const eng::Json& settings);
    // Schedules the reminder after `seconds` (when reminders are on) and dispatches
    // "notifications-set-finish" with value = the name.
    void set(const std::optional<std::string>& name, std::optional<int64_t> seconds);
    // Cancels the named reminder ("notifications-remove-finish"); -1 when none is scheduled.
    int remove(const std::optional<std::string>& name);
    bool registerForPushNotifications();

    const std::optional<std::string>& id() const { return id_; }
    bool is_initialized() const { return is_initialized_; }
    bool is_recovery_push() const { return is_recovery_push_; }
    const eng::Json& alert() const { return alert_; }
    // name -> the engine's id of the scheduled notification
    const std::map<std::string, uint64_t>& notify_log() const { return notify_log_; }

    // Handles a decoded registration reply (the request's listener calls it); anything but a map
    // is ignored.
    void handleRegistration(const eng::Json& reply);
    // Shows the alert for an opened push message.
    void onOpened(const std::string& message, const eng::Json& additionalData);
    ~Notification() override;

private:
    std::string textFor(const std::string& name) const;

    std::optional<std::string> id_;
    bool is_initialized_ = false;
    bool is_recovery_push_ = false;
    std::map<std::string, uint64_t> notify_log_;
    eng::Json alert_ = eng::Json::object();
    Lifetime life_;
};

Notification& notification();
