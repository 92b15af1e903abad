#include "eng/web_view.h"

#include <regex>

#include "eng/http.h"
#include "eng/storage.h"
#include "native_ui/widget_parts.h"

namespace eng {

namespace {
bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string titleOf(const std::string& html) {
    static const std::regex title("<title[^>]*>([\\s\\S]*?)</title>", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(html, m, title)) return {};
    std::string t = m[1].str();
    size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

std::vector<std::string> linksOf(const std::string& html) {
    static const std::regex href("href\\s*=\\s*[\"']([^\"']*)[\"']", std::regex::icase);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}
} // namespace

std::shared_ptr<WebView> WebView::create(float x, float y, float width, float height, bool hasBackground) {
    auto view = std::make_shared<WebView>();
    view->x = x;
    view->y = y;
    view->width_ = width;
    view->height_ = height;
    view->hasBackground_ = hasBackground;
    view->background_ = RectShape::create(0, 0, width, height);
    view->background_->fill = hasBackground ? Color{255, 255, 255, 255} : Color{255, 255, 255, 0};
    view->background_->stroke = Color{180, 180, 180, 255};
    view->background_->strokeWidth = 1;
    view->background_->isHitTestable = true;  // a page takes the touches on it
    view->insert(view->background_);
    view->labels_ = Group::create();
    view->insert(view->labels_);
    return view;
}

WebView::~WebView() {
    if (loadingId_) http().cancel(loadingId_);
}

void WebView::setWidth(float w) {
    width_ = w;
    relayout();
}

void WebView::setHeight(float h) {
    height_ = h;
    relayout();
}

void WebView::relayout() {
    background_->setWidth(width_);
    background_->setHeight(height_);
    labels_->removeAll();
    labels_->insert(widget::label(url_, 12, 12, 20, Color{0, 90, 200, 255}, false, width_ - 24));
    labels_->insert(widget::label(title_, width_ / 2, height_ / 2 - 20, 30, Color{20, 20, 20, 255}, true, width_ - 24,
                                  widget::Align::Center));
}

void WebView::request(const std::string& url) { navigate(url, false); }

void WebView::followLink(const std::string& url) { navigate(url, true); }

void WebView::stop() {
    if (loadingId_) http().cancel(loadingId_);
    loadingId_ = 0;
}

void WebView::navigate(const std::string& url, bool isLink) {
    if (listener_) {
        auto keepAlive = std::static_pointer_cast<WebView>(shared_from_this());
        listener_(WebViewEvent{WebViewEvent::Type::Request, url, isLink, {}});
        if (isRemoved()) return;  // the listener closed the view
    }
    if (requestHandler_) {
        auto keepAlive = std::static_pointer_cast<WebView>(shared_from_this());
        if (!requestHandler_(WebViewEvent{WebViewEvent::Type::Request, url, isLink, {}}) || isRemoved()) return;
    }
    stop();
    url_ = url;
    title_.clear();
    links_.clear();
    relayout();
    if (!isWebAddress(url)) {
        auto page = readFile(storage().path(url, Folder::Resource));
        if (!page) {
            if (listener_) listener_(WebViewEvent{WebViewEvent::Type::Failed, url, false, "cannot read " + url});
            return;
        }
        showPage(*page);
        return;
    }
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    HttpRequest req;
    req.url = url;
    loadingId_ = http().request(req, [weak, url](const HttpResponse& reply) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        self->loadingId_ = 0;
        if (reply.isError || reply.status >= 400) {
            std::string why = reply.isError ? reply.errorMessage : "status " + std::to_string(reply.status);
            if (self->listener_) self->listener_(WebViewEvent{WebViewEvent::Type::Failed, url, false, why});
            return;
        }
        self->showPage(reply.response);
    });
}

void WebView::showPage(const std::string& html) {
    title_ = titleOf(html);
    links_ = linksOf(html);
    relayout();
    if (listener_) listener_(WebViewEvent{WebViewEvent::Type::Loaded, url_, false, {}});
}

void WebView::describe(Json& out) const {
    out["url"] = url_;
    out["title"] = title_;
    out["loading"] = isLoading();
}

} // namespace eng
