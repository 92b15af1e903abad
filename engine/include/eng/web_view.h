#pragma once
// The web view: a rectangle that shows a web page. The page's HTML and CSS are laid out by litehtml
// and painted with cairo and pango into pictures of the view (one per band of the view's height,
// only the bands on screen and the next one are kept). The page scrolls inside the view with a
// finger; a tap on a link follows it. Pictures of the page are fetched and drawn when they arrive.
//
// Pages under http:// or https:// are fetched with eng::http() (capped as pages, with a timeout);
// a relative name without "..", a scheme or a leading "/" is a file of the resource folder; any
// other address shows nothing (a Failed event). A page over the page bounds is refused the same
// way, logged once per address (engine/src/native_ui/page_bounds.h). Every request (the first load and each link the player follows) is reported to
// the listener, then to the request handler, before it loads; a handler that answers false refuses
// it, and a listener or handler that removes the view stops the load. A link to a part of the page
// it shows ("page.html#part") loads nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"

namespace eng {

namespace detail {
class HtmlPage;
}
class ImageObject;

struct WebViewEvent {
    enum class Type { Request, Loaded, Failed };
    Type type = Type::Request;
    std::string url;
    bool isLink = false;        // for Request: a link the player followed (not the first load)
    std::string errorMessage;   // for Failed
};
using WebViewListener = std::function<void(const WebViewEvent&)>;
// Decides a request before it loads (after the listener has seen it): false refuses it and the
// page stays as it is.
using WebViewRequestHandler = std::function<bool(const WebViewEvent&)>;

class WebView : public Group {
public:
    // A web view of that size with its top-left corner at (x, y). Without a background the page
    // shows on what lies below wherever it paints nothing.
    static std::shared_ptr<WebView> create(float x, float y, float width, float height, bool hasBackground = true);
    ~WebView() override;
    std::string kind() const override { return "webView"; }
    Bounds localBox() const override { return {0, 0, width_, height_}; }
    float width() const override { return width_; }
    float height() const override { return height_; }
    void setWidth(float w) override;
    void setHeight(float h) override;

    void setListener(WebViewListener listener) { listener_ = std::move(listener); }
    void setRequestHandler(WebViewRequestHandler handler) { requestHandler_ = std::move(handler); }
    void request(const std::string& url);
    // What a tap on a link of the page does (tests call it with the link's address).
    void followLink(const std::string& url);
    // Shows HTML given directly; baseUrl resolves its relative addresses.
    void loadHtml(const std::string& html, const std::string& baseUrl);
    void stop();

    const std::string& url() const { return url_; }
    const std::string& title() const { return title_; }
    bool isLoading() const { return loadingId_ != 0; }
    // Addresses of the page's links (href attributes, resolved), in page order.
    const std::vector<std::string>& links() const { return links_; }

    // Scrolling: how far the page is scrolled, and how tall it is (view units).
    float scrollY() const { return scrollY_; }
    float contentHeight() const;
    // Scrolls to y, kept between the top and the page's end.
    void scrollTo(float y);
    // A tap at a point of the view (its own coordinates): follows the link there, if any.
    // Returns the link's address, or the empty text.
    std::string tapAt(float x, float y);
    // The link at a point of the view, without following it.
    std::string linkAt(float x, float y);
    // Picture bands painted so far.
    int paintedBands() const { return paintedBands_; }

    void describe(Json& out) const override;

private:
    struct Band {
        int index = 0;
        std::shared_ptr<ImageObject> picture;
    };
    void navigate(const std::string& url, bool isLink);
    bool announce(const std::string& url, bool isLink);
    void showPage(const std::string& html, const std::string& baseUrl);
    void fail(const std::string& url, const std::string& why);
    void loadPicture(const std::string& url);
    void relayout();
    void invalidateBands();
    void updateBands();
    std::shared_ptr<ImageObject> paintBand(int index) const;
    void attachTouch();

    float width_ = 0, height_ = 0;
    bool hasBackground_ = true;
    std::string url_, title_;
    std::vector<std::string> links_;
    WebViewListener listener_;
    WebViewRequestHandler requestHandler_;
    uint64_t loadingId_ = 0;
    std::vector<uint64_t> pictureRequests_;
    std::shared_ptr<RectShape> background_;
    std::shared_ptr<Group> content_;  // the bands, clipped to the view
    std::unique_ptr<detail::HtmlPage> page_;
    std::vector<Band> bands_;
    float scrollY_ = 0;
    int paintedBands_ = 0;
    float dragStartY_ = 0, dragStartScroll_ = 0;
};

} // namespace eng
