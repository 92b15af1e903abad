#include "app/platform_bridge.h"

// Until the renderer is part of the engine, the loop runs without drawing.
#include "eng/device.h"

namespace eng::bridge {

bool openWindow(const std::string&, float, float) { return false; }
bool openOffscreen(float, float) { return false; }
void closeRenderer() {}
bool rendererOpen() { return false; }
void render(const Group&) {}
bool saveScreenshot(const std::filesystem::path&) { return false; }
Vec2 windowToContent(float px, float py) { return {px, py}; }
void handleResize() {}

void setPlatformName(const std::string& name) { device().setPlatformName(name); }

void dispatchAppEvent(const AppEvent& event) { appEvents().dispatch(event); }
void openUrl(const std::string& url) { appEvents().openUrl(url); }
std::vector<std::string> openedUrls() { return appEvents().openedUrls(); }

} // namespace eng::bridge
