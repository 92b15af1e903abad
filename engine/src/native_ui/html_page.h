#pragma once
// A web page laid out by litehtml and painted with cairo and pango: the web view's page.
//
// The page is laid out at a fixed width; painting draws any horizontal band of it into a cairo
// surface, so the web view only ever keeps the bands it shows. Pictures are asked for through the
// loader and drawn once they arrive (the page is laid out again then). Limits keep a hostile page
// bounded: the HTML is cut at kMaxHtmlBytes; a page over one of the bounds of page_bounds.h, or
// whose tree is deeper than kMaxTreeDepth or costs more than kMaxLayoutCost to lay out, is refused
// (nothing is laid out, refusal() says why); at most kMaxImages pictures are asked for, only from
// the web or the app's own files, and a picture with a frame larger than kMaxImageSide on a side,
// or past kMaxPicturePixels for the page's pictures together, is not decoded.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eng/http.h"

namespace eng::detail {

class HtmlContainer;

class HtmlPage {
public:
    static constexpr size_t kMaxHtmlBytes = maxBodyBytes(HttpBodyKind::Page);
    static constexpr size_t kMaxImages = 64;
    static constexpr int kMaxImageSide = 4096;
    static constexpr size_t kMaxImageBytes = maxBodyBytes(HttpBodyKind::Picture);
    // All of a page's decoded pictures together (128 MB of pixels).
    static constexpr int64_t kMaxPicturePixels = int64_t{2} * kMaxImageSide * kMaxImageSide;
    // The parser's own tree (it adds html, head and body, and re-opens formatting elements).
    static constexpr int kMaxTreeDepth = 128;
    static constexpr size_t kMaxTreeElements = 30000;  // each word and space is one
    static constexpr size_t kMaxLayoutCost = 60000;
    static constexpr size_t kMaxFloats = 1000;  // their layout grows with the square of their number

    // Asked once per picture address (already resolved against the page's address).
    using ImageLoader = std::function<void(const std::string& url)>;

    HtmlPage(int width, int viewportHeight, ImageLoader loader);
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    // Parses and lays out the page; baseUrl resolves its relative addresses.
    void load(const std::string& html, const std::string& baseUrl);
    // Lays the page out again at another size.
    void resize(int width, int viewportHeight);
    int width() const { return width_; }
    int contentHeight() const;
    const std::string& title() const;
    const std::string& baseUrl() const;
    // Why the page was refused instead of laid out; nothing when it was laid out.
    const std::optional<std::string>& refusal() const;
    // Every link (href of <a>), resolved, in page order.
    std::vector<std::string> links() const;
    // Paints the band of the page from `top` (page pixels) into the context, whose origin is the
    // band's top-left corner.
    void paint(cairo_t* cr, int top, int height) const;
    // The link under a page point, resolved; empty when there is none.
    std::string linkAt(int x, int y);
    // A picture the loader was asked for has arrived (encoded bytes; empty when it failed).
    // Returns true when the page changed (it was laid out again).
    bool imageArrived(const std::string& url, const std::string& bytes);

    // Resolves an address against the page's.
    static std::string resolve(const std::string& base, const std::string& url);

private:
    std::unique_ptr<HtmlContainer> container_;
    int width_ = 0, viewportHeight_ = 0;
};

} // namespace eng::detail
