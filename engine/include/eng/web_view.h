#pragma once
// The web view: a rectangle that shows the address and title of the page it holds.
// Pages under http:// or https:// are fetched with eng::http(); other names are files of the
// resource folder. Every request (the first load and each link the player follows) is reported to
// the listener before it loads; a listener that removes the view stops the load.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"

namespace eng {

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
    // A web view of that size with its top-left corner at (x, y).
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
    void stop();

    const std::string& url() const { return url_; }
    const std::string& title() const { return title_; }
    bool isLoading() const { return loadingId_ != 0; }
    // Addresses of the page's links (href attributes), in page order.
    const std::vector<std::string>& links() const { return links_; }
    void describe(Json& out) const override;

private:
    void navigate(const std::string& url, bool isLink);
    void showPage(const std::string& html);
    void relayout();
    float width_ = 0, height_ = 0;
    bool hasBackground_ = true;
    std::string url_, title_;
    std::vector<std::string> links_;
    WebViewListener listener_;
    WebViewRequestHandler requestHandler_;
    uint64_t loadingId_ = 0;
    std::shared_ptr<RectShape> background_;
    std::shared_ptr<Group> labels_;
};

} // namespace eng
