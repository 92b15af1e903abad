#include "social/web/web_browser.h"

#include <emscripten.h>

#include "eng/address.h"
#include "eng/app.h"
#include "eng/app_events.h"
#include "eng/log.h"

namespace eng::web {

namespace {
constexpr const char* kAppScheme = "bloomreap://";


// noopener: the page opened cannot reach back into the game's page.
EM_JS(int, openTab, (const char* url), {
    var opened = window.open(UTF8ToString(url), "_blank", "noopener");
    return opened === null ? 0 : 1;
});
} // namespace

void WebBrowser::open(const std::string& url) {
    appEvents().openUrl(url);  // every address opened outside is recorded
    if (url.rfind(kAppScheme, 0) == 0) {
        app().openedThroughUrl(url);
        return;
    }
    // Only web addresses leave the page: a javascript: or data: address from a server reply could
    // otherwise run in a tab of our origin.
    if (!isWebAddress(url)) {
        logWarning("browser: not a web address, not opened: " + url);
        return;
    }
    // A browser that blocks pop-ups answers null (noopener also answers null in some browsers).
    openTab(url.c_str());
}

} // namespace eng::web
