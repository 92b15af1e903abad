/*
 * Shows an HTML page inside the display tree. A load by address, by link or from a string ends in
 * showPage, which lays the page out, or in fail, which empties the view. The page is painted
 * through cairo into bands as high as the view, kept as image objects in content_; scrolling moves
 * the bands, while a new size or an arrived picture drops and repaints them. Input, network and
 * timer callbacks hold the view by weak pointer, so one that comes late finds nothing to act on.
 * Bands are valid only for the current page_ and size, so a change to either must go through
 * invalidateBands.
 */
#include "eng/web_view.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "eng/address.h"
#include "eng/http.h"
#include "eng/log.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "graphics/image_cache.h"
#include "native_ui/html_page.h"
#include "storage/read_record.h"

namespace eng {

namespace {
// A page of at most this many bands (of the view's height) is painted whole when it loads, so
// scrolling it never paints; a longer one is painted as its bands come near the screen.
constexpr int kWholePageBands = 4;

// Without a '#', find gives npos and substr keeps the whole address.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// A cairo picture (premultiplied) as the renderer's straight-alpha picture.
std::shared_ptr<detail::ImageData> toImageData(cairo_surface_t* surface) {
    // cairo may still hold back drawing, so it is flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    const unsigned char* in = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        // Each surface steps by its own row length, since either may pad its rows.
        auto* src = reinterpret_cast<const uint32_t*>(in + y * stride);
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
            uint32_t p = src[x], a = p >> 24;
            if (a == 255 || a == 0) {
                // Opaque pixels are the same in both forms, and alpha 0 must not reach the
                // division below.
                dst[x] = a ? p : 0;
            } else {
                // Undoes the premultiplication: a red of 64 at alpha 128 becomes 64 * 255 / 128 =
                // 127. The min keeps a channel larger than its alpha from spilling into its
                // neighbour.
                uint32_t r = ((p >> 16) & 255) * 255 / a, g = ((p >> 8) & 255) * 255 / a, b = (p & 255) * 255 / a;
                dst[x] = a << 24 | std::min(r, 255u) << 16 | std::min(g, 255u) << 8 | std::min(b, 255u);
            }
            opaque = opaque && a == 255;
        }
    }
    auto data = std::make_shared<detail::ImageData>();
    data->surface = out;
    data->width = w;
    data->height = h;
    data->opaque = opaque;
    return data;
}
} // namespace

// attachTouch calls shared_from_this, which works only once a shared_ptr owns the view, so the
// setup is done here after make_shared.
std::shared_ptr<WebView> WebView::create(float x, float y, float width, float height, bool hasBackground) {
    auto view = std::make_shared<WebView>();
    view->x = x;
    view->y = y;
    view->width_ = width;
    view->height_ = height;
    view->hasBackground_ = hasBackground;
    view->background_ = RectShape::create(0, 0, width, height);
    // Without a background the shape is fully transparent but still there, because it is the part
    // that takes touches.
    view->background_->fill = hasBackground ? Color{255, 255, 255, 255} : Color{255, 255, 255, 0};
    view->background_->isHitTestable = true;  // a page takes the touches on it
    view->insert(view->background_);
    view->content_ = Group::create();
    view->content_->clip = Bounds{0, 0, width, height};
    view->insert(view->content_);
    view->attachTouch();
    return view;
}

WebView::~WebView() {
    // Id 0 means no page load is running; request ids start at 1.
    if (loadingId_) http().cancel(loadingId_);
    // Some of these requests may be long finished. Ids are not used twice, so cancelling an old
    // one does nothing.
    for (uint64_t id : pictureRequests_) http().cancel(id);
}

void WebView::attachTouch() {
    // A strong pointer in the listeners would keep the view alive for as long as they are
    // registered.
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    // A finger drags the page; a tap follows the link under it.
    input().addTouchListener(shared_from_this(), [weak](const TouchEvent& e) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return false;
        Vec2 local = self->contentToLocal({e.x, e.y});
        if (e.phase == TouchPhase::Began) {
            self->dragStartY_ = local.y;
            self->dragStartScroll_ = self->scrollY_;
            input().setFocus(self, e.id);
        } else if (e.phase == TouchPhase::Moved) {
            // Measured from where the drag began, not from the last event: a drag from y 300 to
            // 250 that began at scroll 100 gives 100 - (250 - 300) = 150.
            self->scrollTo(self->dragStartScroll_ - (local.y - self->dragStartY_));
        } else {
            input().clearFocus(e.id);
        }
        return true;
    });
    input().addTapListener(shared_from_this(), [weak](const TapEvent& e) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return false;
        Vec2 local = self->contentToLocal({e.x, e.y});
        self->tapAt(local.x, local.y);
        return true;
    });
}

// The page is laid out at the new size first, because scrollTo clamps against the content height
// that results. The bands go last: they were painted for the old size.
void WebView::relayout() {
    background_->setWidth(width_);
    background_->setHeight(height_);
    content_->clip = Bounds{0, 0, width_, height_};
    if (page_) page_->resize(std::max(1, static_cast<int>(width_)), std::max(1, static_cast<int>(height_)));
    scrollTo(scrollY_);
    invalidateBands();
}

// Cancels only the page load; the page on screen and its picture requests carry on. A cancelled
// request never calls its listener.
void WebView::stop() {
    if (loadingId_) http().cancel(loadingId_);
    loadingId_ = 0;
}

void WebView::navigate(const std::string& url, bool isLink) {
    // Asked before anything changes, so a refused address leaves the current page and any running
    // load as they were.
    if (!announce(url, isLink)) return;
    // A part of the page on screen: nothing to load.
    if (page_ && url.find('#') != std::string::npos && withoutFragment(url) == withoutFragment(url_)) return;
    // An older load still under way could otherwise reply later and replace this page.
    stop();
    url_ = url;
    title_.clear();
    links_.clear();
    if (!isWebAddress(url)) {
        // Only the app's own files are read from disk; any other address (file:, a path, a scheme
        // of another app) shows nothing.
        auto page = isShippedName(url) ? readFile(storage().path(url, Folder::Resource), detail::HtmlPage::kMaxHtmlBytes)
                                       : std::nullopt;
        if (!page) {
            fail(url, isShippedName(url) ? "cannot read " + url : "not a web address or a file of the app: " + url);
            return;
        }
        showPage(*page, url);
        return;
    }
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    HttpRequest req;
    req.url = url;
    req.bodyKind = HttpBodyKind::Page;
    req.timeoutMs = kPageTimeoutMs;
    loadingId_ = http().request(req, [weak, url](const HttpResponse& reply) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        // Cleared before showPage or fail, whose listener may start another load; clearing it
        // afterwards would wipe that load's id.
        self->loadingId_ = 0;
        if (reply.isError || reply.status >= 400) {
            self->fail(url, reply.isError ? reply.errorMessage : "status " + std::to_string(reply.status));
            return;
        }
        self->showPage(reply.response, reply.url.empty() ? url : reply.url);
    });
}

void WebView::fail(const std::string& url, const std::string& why) {
    // A page that cannot be loaded leaves the view empty.
    page_.reset();
    // bands_ and content_ hold the same pictures, so both must be emptied.
    bands_.clear();
    content_->removeAll();
    // Comes last, so a listener that loads something else at once starts from an emptied view.
    if (listener_) listener_(WebViewEvent{WebViewEvent::Type::Failed, url, false, why});
}

// Does not go through announce: no Request event is sent and the request handler is not asked, but
// Loaded or Failed still follows.
void WebView::loadHtml(const std::string& html, const std::string& baseUrl) {
    stop();
    url_ = baseUrl;
    showPage(html, baseUrl);
}

void WebView::showPage(const std::string& html, const std::string& baseUrl) {
    for (uint64_t id : pictureRequests_) http().cancel(id);
    pictureRequests_.clear();
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    // page_ is set before load runs, because a picture asked for during the load makes loadPicture
    // remember page_.get().
    page_ = std::make_unique<detail::HtmlPage>(std::max(1, static_cast<int>(width_)),
                                               std::max(1, static_cast<int>(height_)), [weak](const std::string& u) {
                                                   if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
                                                       self->loadPicture(u);
                                               });
    page_->load(html, baseUrl);
    if (auto why = page_->refusal()) {
        // Logged once per address: an advert that is refused comes back at every show.
        std::string where = baseUrl.substr(0, baseUrl.find('?')).substr(0, 200);
        warnOnce("web-view-page:" + where, "web view: page " + where + " refused: " + *why);
        fail(url_, "page refused: " + *why);
        return;
    }
    title_ = page_->title();
    size_t b = title_.find_first_not_of(" \t\r\n"), e = title_.find_last_not_of(" \t\r\n");
    // "\n Shop \n" has b = 2 and e = 5, which keeps 4 characters, "Shop". A title of nothing but
    // blanks becomes empty.
    title_ = b == std::string::npos ? std::string() : title_.substr(b, e - b + 1);
    links_ = page_->links();
    // Reset before the bands are painted, so that the top of the new page is what gets painted
    // first.
    scrollY_ = 0;
    invalidateBands();
    if (listener_) listener_(WebViewEvent{WebViewEvent::Type::Loaded, url_, false, {}});
}

void WebView::loadPicture(const std::string& pictureUrl) {
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    // Kept only to compare with the page shown later; it is never dereferenced, as that page may
    // be gone by then.
    detail::HtmlPage* page = page_.get();
    auto arrived = [weak, page, pictureUrl](const std::string& bytes) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->page_.get() != page) return;  // another page is shown by now
        if (self->page_->imageArrived(pictureUrl, bytes)) {
            self->links_ = self->page_->links();
            self->invalidateBands();
        }
    };
    if (!isWebAddress(pictureUrl)) {
        // The page asks while it is being laid out: a shipped picture comes in the next frame.
        std::string bytes;
        // A name that is not shipped, or a file that cannot be read, still arrives as empty bytes,
        // so the page gets an answer for it.
        if (isShippedName(pictureUrl)) {
            const auto file = storage().path(pictureUrl, Folder::Resource);
            detail::recordRead(file);
            bytes = readFile(file, detail::HtmlPage::kMaxImageBytes).value_or("");
        }
        timers().performWithDelay(0, [arrived, bytes](const TimerEvent&) { arrived(bytes); });
        return;
    }
    HttpRequest req;
    req.url = pictureUrl;
    req.bodyKind = HttpBodyKind::Picture;  // cut off as it arrives, not after
    req.timeoutMs = kPageTimeoutMs;
    // The id is kept so that showPage and the destructor can cancel the request. Any failure or
    // status other than 200 arrives as an empty string.
    pictureRequests_.push_back(http().request(req, [arrived](const HttpResponse& reply) {
        arrived(!reply.isError && reply.status == 200 ? reply.response : std::string());
    }));
}

float WebView::contentHeight() const { return page_ ? static_cast<float>(page_->contentHeight()) : 0; }

void WebView::scrollTo(float y) {
    // 1500 of content in a view of 600 scrolls up to 900; content shorter than the view gives 0,
    // so it cannot scroll.
    float maxScroll = std::max(0.0f, contentHeight() - height_);
    scrollY_ = std::clamp(y, 0.0f, maxScroll);
    updateBands();
}

std::string WebView::linkAt(float x, float y) {
    if (!page_ || x < 0 || y < 0 || x > width_ || y > height_) return {};
    // The point is relative to the view, so the scroll is added to reach the page: y 50 at scroll
    // 900 is page row 950.
    return page_->linkAt(static_cast<int>(x), static_cast<int>(y + scrollY_));
}

std::string WebView::tapAt(float x, float y) {
    std::string link = linkAt(x, y);
    if (!link.empty()) followLink(link);
    return link;
}

void WebView::invalidateBands() {
    bands_.clear();
    content_->removeAll();
    updateBands();
}

std::shared_ptr<ImageObject> WebView::paintBand(int index) const {
    // Rounded up so the bitmap covers a fractional size. The height must match bandHeight in
    // updateBands, or the bands would overlap or leave gaps.
    int w = std::max(1, static_cast<int>(std::ceil(width_))), h = std::max(1, static_cast<int>(std::ceil(height_)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // With h = 600, band 2 starts at page row 1200.
    page_->paint(cr, index * h, h);
    cairo_destroy(cr);
    auto data = toImageData(surface);
    cairo_surface_destroy(surface);
    return ImageObject::createFromData(data, 0, 0, url_ + "#band" + std::to_string(index));
}

void WebView::updateBands() {
    // A height of 0 would make bandHeight 0 and the divisions below meaningless.
    if (!page_ || height_ < 1) return;
    const float bandHeight = std::ceil(height_);
    int first = static_cast<int>(scrollY_ / bandHeight);
    // The last visible row decides: height 600 at scroll 900 shows bands 1 to 2, (900 + 599) / 600
    // being 2. Without the -1, scroll 600 would count band 2 while showing only band 1.
    int last = static_cast<int>((scrollY_ + height_ - 1) / bandHeight);
    int lastBand = std::max(0, static_cast<int>((contentHeight() - 1) / bandHeight));
    // A short page keeps every band; a long one the bands on screen and one on either side, the
    // next one painted ahead.
    int keepFrom = 0, keepTo = lastBand, paintFrom = 0, paintTo = lastBand;
    // lastBand is an index, so this is true from five bands on.
    if (lastBand >= kWholePageBands) {
        // At height 600 and scroll 3000 only band 5 is visible: bands 4 to 6 are kept, but just 5
        // and 6 are painted. Band 4 stays only if it was painted earlier.
        keepFrom = std::max(0, first - 1);
        keepTo = std::min(last + 1, lastBand);
        paintFrom = first;
        paintTo = keepTo;
    }
    std::erase_if(bands_, [&](const Band& band) {
        bool drop = band.index < keepFrom || band.index > keepTo;
        // content_ holds its own reference, so erasing the entry alone would leave the picture in
        // the group.
        if (drop) band.picture->removeSelf();
        return drop;
    });
    for (int i = paintFrom; i <= paintTo; ++i) {
        if (std::any_of(bands_.begin(), bands_.end(), [i](const Band& b) { return b.index == i; })) continue;
        auto picture = paintBand(i);
        ++paintedBands_;
        content_->insert(picture);
        bands_.push_back(Band{i, picture});
    }
    for (const Band& band : bands_) {
        // Every kept band is placed again on each call: band 2 of 600 at scroll 900 sits at 1200 -
        // 900 = 300.
        band.picture->y = band.index * bandHeight - scrollY_;
        // Bands off screen stay painted but are not drawn.
        band.picture->isVisible = band.index >= first && band.index <= last;
    }
}

void WebView::describe(Json& out) const {
    out["url"] = url_;
    out["title"] = title_;
    out["loading"] = isLoading();
    out["scrollY"] = scrollY_;
    out["contentHeight"] = contentHeight();
    out["links"] = links_.size();
}

} // namespace eng
