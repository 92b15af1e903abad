// libFuzzer target: the web view's page loader. Each input is a page (and, for the first picture
// the page asks for, also that picture's bytes, and a picture decoded on its own): it is bounded,
// parsed, laid out, painted in a band, hit-tested and laid out again at another width. A crash, a
// leak, an allocation over the malloc limit or an input that runs past the fuzzer's timeout is a
// finding.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image_file.h"
#include "native_ui/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (SDL_Surface* picture = eng::detail::decodePicture(bytes, eng::detail::PictureLimits{})) SDL_FreeSurface(picture);
    std::vector<std::string> asked;
    eng::detail::HtmlPage page(320, 480, [&](const std::string& url) { asked.push_back(url); });
    page.load(bytes, "http://ads.test/dir/page.html");
    if (!asked.empty()) page.imageArrived(asked.front(), bytes);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 64);
    cairo_t* cr = cairo_create(surface);
    page.paint(cr, 0, 64);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    (void)page.linkAt(10, 10);
    (void)page.links();
    page.resize(200, 300);
    return 0;
}
