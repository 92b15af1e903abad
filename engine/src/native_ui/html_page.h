#pragma once
// A web page laid out by litehtml and painted with cairo and pango: the web view's page.
//
// The page is laid out at a fixed width; painting draws any horizontal band of it into a cairo
// surface, so the web view only ever keeps the bands it shows. Pictures are asked for through the
// loader and drawn once they arrive (the page is laid out again then). Limits keep a hostile page
// bounded: the HTML is cut at kMaxHtmlBytes, at most kMaxImages pictures are asked for, and a
// picture larger than kMaxImageSide on a side is not decoded.
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng::detail {

class HtmlContainer;

class HtmlPage {
public:
    static constexpr size_t kMaxHtmlBytes = 2 * 1024 * 1024;
    static constexpr size_t kMaxImages = 64;
    static constexpr int kMaxImageSide = 4096;
    static constexpr size_t kMaxImageBytes = 8 * 1024 * 1024;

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
