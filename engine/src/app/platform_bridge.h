#pragma once
// The frame loop's links to the renderer, device facts and application events.
// Kept in one place so the loop itself does not depend on how those modules are built.
#include <filesystem>
#include <string>
#include <vector>

#include "eng/app_events.h"
#include "eng/display_object.h"

namespace eng::bridge {

// False while the engine is built without its renderer (nothing can be drawn).
bool rendererAvailable();
bool openWindow(const std::string& title, float contentWidth, float contentHeight);
bool openOffscreen(float contentWidth, float contentHeight);
void closeRenderer();
bool rendererOpen();
void render(const Group& root);
bool saveScreenshot(const std::filesystem::path& png);
Vec2 windowToContent(float px, float py);
void handleResize();

void setPlatformName(const std::string& name);

void dispatchAppEvent(const AppEvent& event);
void openUrl(const std::string& url);
std::vector<std::string> openedUrls();

} // namespace eng::bridge
