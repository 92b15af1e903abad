#pragma once
// Shows a notification on the desktop (libnotify); false when no notification service answers.
#include <string>

namespace eng::detail {
bool showDesktopNotification(const std::string& title, const std::string& text);
}
