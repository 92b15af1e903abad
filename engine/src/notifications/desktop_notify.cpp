/*
 * Shows one libnotify notification per call after a one-time library initialisation, and logs only
 * the first failure to show one.
 */
#include "notifications/desktop_notify.h"

#include <libnotify/notify.h>

#include "eng/log.h"

namespace eng::detail {

bool showDesktopNotification(const std::string& title, const std::string& text) {
    // The result is kept for the whole run, so a failed initialisation makes every later call
    // return false.
    static bool ready = notify_init("Bloomreap");
    static bool warned = false;
    if (!ready) return false;
    NotifyNotification* note = notify_notification_new(title.c_str(), text.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(note, &error);
    if (!shown && !warned) {
        logWarning(std::string("notifications: no desktop notification service (") +
                   (error ? error->message : "unknown") + ")");
        warned = true;
    }
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(note));
    return shown;
}

} // namespace eng::detail
