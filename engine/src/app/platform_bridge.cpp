#include "app/platform_bridge.h"

// Until the renderer, device and application-event modules are part of the engine, the loop runs
// without drawing and keeps the application events to itself.
#include <map>

namespace eng::bridge {

namespace {
std::vector<std::string>& opened() {
    static std::vector<std::string> urls;
    return urls;
}
} // namespace

bool openWindow(const std::string&, float, float) { return false; }
bool openOffscreen(float, float) { return false; }
void closeRenderer() {}
bool rendererOpen() { return false; }
void render(const Group&) {}
bool saveScreenshot(const std::filesystem::path&) { return false; }
Vec2 windowToContent(float px, float py) { return {px, py}; }
void handleResize() {}

void setPlatformName(const std::string&) {}

void dispatchAppEvent(const AppEvent&) {}
void openUrl(const std::string& url) { opened().push_back(url); }
std::vector<std::string> openedUrls() { return opened(); }

} // namespace eng::bridge
