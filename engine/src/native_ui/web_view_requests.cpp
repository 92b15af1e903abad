// What both web-view backends (the litehtml page on the desktop, the iframe in the browser) share:
// the view's size and how an address is announced to the game before it loads.
#include "eng/web_view.h"

namespace eng {

void WebView::setWidth(float w) {
    width_ = w;
    relayout();
}

void WebView::setHeight(float h) {
    height_ = h;
    relayout();
}

void WebView::request(const std::string& url) { navigate(url, false); }

void WebView::followLink(const std::string& url) { navigate(url, true); }

bool WebView::announce(const std::string& url, bool isLink) {
    auto keepAlive = std::static_pointer_cast<WebView>(shared_from_this());
    WebViewEvent request{WebViewEvent::Type::Request, url, isLink, {}};
    if (listener_) {
        listener_(request);
        if (isRemoved()) return false;  // the listener closed the view
    }
    if (requestHandler_ && (!requestHandler_(request) || isRemoved())) return false;
    return true;
}

} // namespace eng
