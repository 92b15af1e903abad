// Notifications in the browser: the page's Notification API. Permission is asked for the first time
// a notification is due; until the player grants it, the reminder is not shown (as a desktop
// without a notification service).
#include "notifications/desktop_notify.h"

#include <emscripten.h>

namespace eng::detail {

namespace {
EM_JS(int, showNotification, (const char* title, const char* text), {
    if (typeof Notification === "undefined") return 0;
    var t = UTF8ToString(title), body = UTF8ToString(text);
    if (Notification.permission === "granted") {
        try { new Notification(t, {body: body}); return 1; } catch (e) { return 0; }
    }
    if (Notification.permission === "default") Notification.requestPermission();
    return 0;
});
} // namespace

bool showDesktopNotification(const std::string& title, const std::string& text) {
    return showNotification(title.c_str(), text.c_str()) != 0;
}

} // namespace eng::detail
