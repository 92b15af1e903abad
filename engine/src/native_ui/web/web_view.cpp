// The web view in the browser: a real page in an iframe laid over the canvas at the view's place.
// Requests are announced to the listener and the handler as on the desktop. In pages of our own
// origin (the game server's pages) a tap on a link is announced too before it loads, and the title
// and the links are read from the page; a page of another origin is the browser's alone.
#include <emscripten.h>

#include <algorithm>
#include <utility>
#include <map>
#include <optional>

#include "eng/address.h"
#include "eng/app.h"
#include "eng/json.h"
#include "eng/renderer.h"
#include "eng/web_view.h"

namespace eng {

namespace detail {
// The page's iframe, known to the page script by its number.
// What the page reported since the last frame waits here until the view's frame listener takes it.
class HtmlPage {
public:
    explicit HtmlPage(int id) : id(id) {}
    int id;
    FrameHandle placement;
    struct Loaded {
        std::string title;
        std::vector<std::string> links;
    };
    std::optional<Loaded> loaded;
    std::vector<std::string> tappedLinks;
    float contentHeight = 0;
};
} // namespace detail

namespace {
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

} // namespace

// The pages of the views alive, by their iframe's number.
std::map<int, detail::HtmlPage*>& webPages() {
    static std::map<int, detail::HtmlPage*> all;
    return all;
}

namespace {
int nextFrameId = 1;

EM_JS(void, frameCreate, (int id, int background), { Module.bloomreapFrames.create(id, background !== 0); });
EM_JS(void, frameRemove, (int id), { Module.bloomreapFrames.remove(id); });
EM_JS(void, frameLoad, (int id, const char* url), { Module.bloomreapFrames.load(id, UTF8ToString(url)); });
EM_JS(void, frameLoadHtml, (int id, const char* html, const char* base),
      { Module.bloomreapFrames.loadHtml(id, UTF8ToString(html), UTF8ToString(base)); });
EM_JS(void, framePlace, (int id, double x, double y, double w, double h, int visible),
      { Module.bloomreapFrames.place(id, x, y, w, h, visible !== 0); });
EM_JS(void, frameScroll, (int id, double y), { Module.bloomreapFrames.scroll(id, y); });
} // namespace

std::shared_ptr<WebView> WebView::create(float x, float y, float width, float height, bool hasBackground) {
    auto view = std::make_shared<WebView>();
    view->x = x;
    view->y = y;
    view->width_ = width;
    view->height_ = height;
    view->hasBackground_ = hasBackground;
    // The canvas under the iframe takes no touches meant for the page.
    view->background_ = RectShape::create(0, 0, width, height);
    view->background_->fill = Color{255, 255, 255, 0};
    view->background_->isHitTestable = true;
    view->insert(view->background_);
    int id = nextFrameId++;
    view->page_ = std::make_unique<detail::HtmlPage>(id);
    webPages()[id] = view->page_.get();
    frameCreate(id, hasBackground ? 1 : 0);
    std::weak_ptr<WebView> weak = view;
    // Each frame the iframe follows the view: its place on the screen and whether it shows.
    view->page_->placement = app().addFrameListener([weak](const FrameEvent&) {
        auto self = weak.lock();
        if (!self || !self->page_) return;
        if (self->isRemoved()) {
            frameRemove(self->page_->id);
            return;
        }
        detail::HtmlPage& page = *self->page_;
        if (page.loaded) {
            self->title_ = page.loaded->title;
            self->links_ = page.loaded->links;
            page.loaded.reset();
            self->loadingId_ = 0;
            if (self->listener_) self->listener_(WebViewEvent{WebViewEvent::Type::Loaded, self->url_, false, {}});
            if (self->isRemoved()) return;
        }
        for (const std::string& link : std::exchange(page.tappedLinks, {})) {
            self->followLink(link);
            if (self->isRemoved() || !self->page_) return;
        }
        Renderer& r = renderer();
        Vec2 topLeft = self->localToContent({0, 0}), bottomRight = self->localToContent({self->width_, self->height_});
        float scale = r.contentScale();
        framePlace(self->page_->id, (topLeft.x - r.screenOriginX()) * scale, (topLeft.y - r.screenOriginY()) * scale,
                   (bottomRight.x - topLeft.x) * scale, (bottomRight.y - topLeft.y) * scale,
                   self->isVisibleInTree() ? 1 : 0);
    });
    return view;
}

WebView::~WebView() {
    if (!page_) return;
    app().removeFrameListener(page_->placement);
    frameRemove(page_->id);
    webPages().erase(page_->id);
}

void WebView::attachTouch() {}

void WebView::relayout() {
    background_->setWidth(width_);
    background_->setHeight(height_);
}

void WebView::stop() { loadingId_ = 0; }

void WebView::navigate(const std::string& url, bool isLink) {
    if (!announce(url, isLink)) return;
    if (url.find('#') != std::string::npos && withoutFragment(url) == withoutFragment(url_) && !url_.empty()) return;
    url_ = url;
    title_.clear();
    links_.clear();
    scrollY_ = 0;
    // Only web addresses and the shipped pages (files of the resource folder, served beside the game).
    if (!isWebAddress(url) && url.find(':') != std::string::npos) {
        fail(url, "not a web address: " + url);
        return;
    }
    loadingId_ = 1;
    frameLoad(page_->id, url.c_str());
}

void WebView::fail(const std::string& url, const std::string& why) {
    loadingId_ = 0;
    if (listener_) listener_(WebViewEvent{WebViewEvent::Type::Failed, url, false, why});
}

void WebView::loadHtml(const std::string& html, const std::string& baseUrl) {
    url_ = baseUrl;
    loadingId_ = 1;
    frameLoadHtml(page_->id, html.c_str(), baseUrl.c_str());
}

void WebView::showPage(const std::string&, const std::string&) {}
void WebView::loadPicture(const std::string&) {}
void WebView::invalidateBands() {}
void WebView::updateBands() {}
std::shared_ptr<ImageObject> WebView::paintBand(int) const { return nullptr; }

float WebView::contentHeight() const { return page_ ? page_->contentHeight : 0; }

void WebView::scrollTo(float y) {
    scrollY_ = std::clamp(y, 0.0f, std::max(0.0f, contentHeight() - height_));
    frameScroll(page_->id, scrollY_);
}

std::string WebView::linkAt(float, float) { return {}; }
std::string WebView::tapAt(float, float) { return {}; }

void WebView::describe(Json& out) const {
    out["url"] = url_;
    out["title"] = title_;
    out["loading"] = isLoading();
    out["scrollY"] = scrollY_;
    out["contentHeight"] = contentHeight();
    out["links"] = links_.size();
}

} // namespace eng

// The page reports on its iframes: a page loaded (its title, links and height when it is ours to
// read), or a link tapped in it (loaded only if the view lets it, at the next frame).
extern "C" EMSCRIPTEN_KEEPALIVE void bloomreap_frame_loaded(int id, const char* title, const char* linksJson,
                                                             double contentHeight) {
    auto it = eng::webPages().find(id);
    if (it == eng::webPages().end()) return;
    eng::detail::HtmlPage::Loaded loaded;
    loaded.title = title ? title : "";
    eng::Json links = eng::Json::parse(linksJson ? linksJson : "[]", nullptr, false);
    if (links.is_array())
        for (const auto& link : links)
            if (link.is_string()) loaded.links.push_back(link.get<std::string>());
    it->second->loaded = std::move(loaded);
    it->second->contentHeight = static_cast<float>(contentHeight);
}

extern "C" EMSCRIPTEN_KEEPALIVE void bloomreap_frame_link(int id, const char* url) {
    auto it = eng::webPages().find(id);
    if (it != eng::webPages().end() && url) it->second->tappedLinks.emplace_back(url);
}
