/*
 * Forwards each call to whatever renderer(), device() or appEvents() returns at that moment, and
 * keeps no state of its own.
 */
#include "app/platform_bridge.h"

#include "eng/device.h"
#include "eng/renderer.h"

namespace eng::bridge {

// A constant, since the functions below call renderer() directly and cannot link without it.
bool rendererAvailable() { return true; }

bool openWindow(const std::string& title, float contentWidth, float contentHeight) {
    return renderer().openWindow(title, contentWidth, contentHeight);
}

bool openOffscreen(float contentWidth, float contentHeight) {
    return renderer().openOffscreen(static_cast<int>(contentWidth), static_cast<int>(contentHeight), contentWidth,
                                    contentHeight);
}

void closeRenderer() { renderer().close(); }
bool rendererOpen() { return renderer().isOpen(); }
void render(const Group& root) { renderer().render(root); }
bool saveScreenshot(const std::filesystem::path& png) { return renderer().saveScreenshot(png); }
Vec2 windowToContent(float px, float py) { return renderer().windowToContent(px, py); }
void handleResize() { renderer().handleResize(); }

void setPlatformName(const std::string& name) { device().setPlatformName(name); }

void dispatchAppEvent(const AppEvent& event) { appEvents().dispatch(event); }
void openUrl(const std::string& url) { appEvents().openUrl(url); }
std::vector<std::string> openedUrls() { return appEvents().openedUrls(); }

} // namespace eng::bridge
