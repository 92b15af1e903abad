#pragma once
// Content settings handed to the engine before the game's first module runs.

namespace config {

inline constexpr float contentWidth = 640;
inline constexpr float contentHeight = 1136;
inline constexpr int fps = 60;
// Notification kinds requested on iOS.
inline constexpr const char* notificationTypes[] = {"badge", "sound", "alert", "newsstand"};

} // namespace config
