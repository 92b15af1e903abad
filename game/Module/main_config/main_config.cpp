#include "Module/main_config/main_config.h"

#include "Module/print/print.h"
#include "config.h"
#include "eng/device.h"
#include "eng/renderer.h"


namespace {
bool gLoaded = false;

float actualContentHeight() {
    auto& renderer = eng::renderer();
    return renderer.isOpen() ? renderer.actualContentHeight() : config::contentHeight;
}
} // namespace

void loadMainConfig() {
    if (gLoaded) return;
    gLoaded = true;

    g::app_ver = 1;
    g::userInfoDataFile = "userInfo.text";
    g::default_message = "这个应用很有趣！！";

    // The device status bar: the desktop window has none to hide.

    const bool android = eng::device().platformName() == "Android";
    g::W = config::contentWidth;
    g::H = actualContentHeight();
    g::SH = android ? 45.0f : (g::H - config::contentHeight) * 0.5f;
    g::device_id = eng::device().deviceId();

    // The command line (--server) may already have chosen the server.
    if (g::urlBase.empty()) g::urlBase = g::defaultUrlBase;

    // The debug output latches the debug switch; the library, the display helpers, the buttons and
    // number images are plain functions, and main makes the request client with the other app-wide
    // objects.
    loadPrintModule(g::isDebug);
}
