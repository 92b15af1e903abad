/*
 * Lays out and paints HTML pages with litehtml, drawing through cairo and pango. HtmlPage is the
 * face the engine uses, while HtmlContainer holds the document and answers litehtml's callbacks
 * for fonts, text, boxes and pictures. A load is checked before and after parsing and laid out if
 * neither check refuses it. Pictures asked for on the way arrive later through imageArrived, which
 * lays the page out again. Relative addresses are resolved against a shared base that the page
 * itself can change.
 */
#include "native_ui/html_page.h"

#include <SDL.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

#include <litehtml.h>

#include "eng/address.h"
#include "eng/log.h"
#include "graphics/image_file.h"
#include "native_ui/page_bounds.h"

namespace eng::detail {

namespace {

// The default look of the elements, as browsers agree on it (CSS 2's sample style sheet, trimmed
// to what litehtml reads). Pages style the rest themselves.
const char* const kDefaultStyle = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, main, nav, section, article, aside, figure,
figcaption { display: block; }
li { display: list-item; }
head, script, style, title, meta, link, noscript, template { display: none; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; padding: 1px; }
caption { display: table-caption; text-align: center; }
th { font-weight: bold; text-align: center; }
body { margin: 8px; line-height: 1.3; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0; }
h4, h5, h6 { font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; }
h6 { font-size: .75em; margin: 1.67em 0; }
b, strong { font-weight: bold; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
hr { border: 1px inset; margin: .5em 0; }
ol, ul, dir, menu, dd { padding-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
center { text-align: center; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
)CSS";

const char* const kDefaultFamily = "Noto Sans CJK SC";

// The font machinery keeps what it learns about every family and size it is asked for for the
// whole run, so a page's fonts are kept to a bounded set: the first of its families that is a
// generic one or installed on the machine, and sizes rounded ever more coarsely as they grow.
std::string pageFamily(const char* faceName) {
    // Filled once, on the first call. Names are kept in lower case because CSS family names are
    // compared without regard to case.
    static const std::set<std::string> installed = [] {
        std::set<std::string> names{"serif", "sans-serif", "sans", "monospace", "cursive", "fantasy", "system-ui"};
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
        for (int i = 0; i < count; ++i) {
            std::string name = pango_font_family_get_name(list[i]);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.insert(name);
        }
        // Pango gives away the array but keeps the families in it, so only the array is freed.
        g_free(list);
        return names;
    }();
    std::string_view rest = faceName ? faceName : "";
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string name(rest.substr(0, comma));
        // Moved past this name before it is checked, so the continue below cannot meet the same
        // name again.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        std::erase_if(name, [](char c) { return c == '"' || c == '\''; });
        size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
        if (b == std::string::npos) continue;
        name = name.substr(b, e - b + 1);
        std::string key = name;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The lower-case copy serves the lookup only; the name goes out as the page spelled it.
        // The list "Fancy", Serif with no Fancy installed gives Serif.
        if (installed.count(key)) return name;
    }
    return kDefaultFamily;
}

int fontSize(int size) {
    // Sizes up to 48 stay exact, and zero or less becomes 1. Above that 50 becomes 52, 130 becomes
    // 128 and 1000 is held at 512.
    if (size <= 48) return std::max(size, 1);
    if (size <= 128) return (size + 2) / 4 * 4;
    return std::min((size + 8) / 16 * 16, 512);
}

// What a litehtml font handle points to, created in create_font and freed in delete_font.
struct Font {
    PangoFontDescription* description = nullptr;
    int ascent = 0, descent = 0;
    bool underline = false, strike = false;
    // Belongs to one font, so the text alone is enough as the key.
    std::unordered_map<std::string, int> widths;  // measured text runs
};

// Builds only the path; the caller decides whether to fill, stroke or clip it.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, const litehtml::border_radiuses& r) {
    if (r.top_left_x == 0 && r.top_right_x == 0 && r.bottom_left_x == 0 && r.bottom_right_x == 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Each corner is a circular arc of at most half the shorter side: in a 60 by 20 box a radius
    // of 30 becomes 10.
    auto clampR = [&](int v) { return std::min<double>(v, std::min(w, h) / 2); };
    double tl = clampR(r.top_left_x), tr = clampR(r.top_right_x), br = clampR(r.bottom_right_x),
           bl = clampR(r.bottom_left_x);
    // Without a new sub-path cairo would join an earlier current point to the first arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
    cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
    cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
    cairo_arc(cr, x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Decodes a picture into a cairo surface (premultiplied ARGB); nothing when it cannot, or when a
// frame of it is larger than the page allows.
cairo_surface_t* decodeForCairo(const std::string& bytes, int64_t pixelsLeft) {
    if (bytes.empty() || bytes.size() > HtmlPage::kMaxImageBytes) return nullptr;
    PictureLimits limits;
    limits.maxSide = HtmlPage::kMaxImageSide;
    // The page's remaining budget tightens the limit for a single picture, so a picture that would
    // fit early on can be turned down later.
    limits.maxPixels = std::min(int64_t{HtmlPage::kMaxImageSide} * HtmlPage::kMaxImageSide, pixelsLeft);
    SDL_Surface* argb = decodePicture(bytes, limits);
    if (!argb) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
    // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    // Both surfaces may pad their rows, each in its own way, so rows are found by stride and pitch
    // and not by width.
    int outStride = cairo_image_surface_get_stride(surface);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        auto* src = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
        auto* dst = reinterpret_cast<uint32_t*>(out + y * outStride);
        for (int x = 0; x < argb->w; ++x) {
            uint32_t p = src[x], a = p >> 24;
            if (a == 255) {
                dst[x] = p;
            } else {
                // Cairo stores colours already multiplied by alpha: a red of 255 at alpha 128
                // becomes 128.
                uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
                dst[x] = a << 24 | r << 16 | g << 8 | b;
            }
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// How much laying the page out costs, in element layouts: a table lays its cells out several
// times (for their smallest and largest widths, then for real), a shrink-to-fit box (inline
// block, float, absolute) twice, so their contents count that many times over. Walked without
// recursion; stops counting at the budget.
std::optional<std::string> layoutOverBudget(const litehtml::element::ptr& root) {
    struct Entry {
        litehtml::element::ptr element;
        int depth;
        size_t weight;
    };
    // The root starts at depth 0 with weight 1; each entry carries the product of the factors of
    // all its ancestors.
    std::vector<Entry> stack{{root, 0, 1}};
    size_t cost = 0, elements = 0, floats = 0;
    while (!stack.empty()) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        cost += entry.weight;
        // The limits are tested as each entry is taken off the stack, so the walk ends at the
        // first one exceeded and the text returned names that limit.
        if (++elements > HtmlPage::kMaxTreeElements)
            return "more than " + std::to_string(HtmlPage::kMaxTreeElements) + " elements and texts";
        if (entry.depth > HtmlPage::kMaxTreeDepth) return "elements nested deeper than " + std::to_string(HtmlPage::kMaxTreeDepth);
        if (cost > HtmlPage::kMaxLayoutCost) return "a layout costing more than " + std::to_string(HtmlPage::kMaxLayoutCost);
        const litehtml::element& e = *entry.element;
        size_t factor = 1;
        litehtml::style_display display = e.get_display();
        // Each float is placed against every float before it.
        if (e.get_float() != litehtml::float_none && ++floats > HtmlPage::kMaxFloats)
            return "more than " + std::to_string(HtmlPage::kMaxFloats) + " floats";
        // Factors multiply on the way down: a text inside three nested tables counts 3 * 3 * 3 =
        // 27 times.
        if (display == litehtml::display_table || display == litehtml::display_inline_table) factor = 3;
        else if (display == litehtml::display_inline_block || e.get_float() != litehtml::float_none ||
                 e.get_element_position() == litehtml::element_position_absolute ||
                 e.get_element_position() == litehtml::element_position_fixed)
            factor = 2;
        // Capped one above the budget: enough to trip the check at the first child, yet small
        // enough that deep nesting cannot overflow the product.
        size_t weight = std::min(entry.weight * factor, HtmlPage::kMaxLayoutCost + 1);
        for (size_t i = 0, n = e.get_children_count(); i < n; ++i)
            if (auto child = e.get_child(static_cast<int>(i))) stack.push_back({child, entry.depth + 1, weight});
    }
    return std::nullopt;
}

} // namespace

// litehtml's window onto cairo and pango: fonts, text, boxes, borders, pictures and clips.
class HtmlContainer : public litehtml::document_container {
public:
    HtmlContainer(HtmlPage::ImageLoader loader) : loader_(std::move(loader)) {
        // One pixel is enough here: the surface only gives pango a context for measuring text
        // while no painting is going on.
        measureSurface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        measureCairo_ = cairo_create(measureSurface_);
        measureLayout_ = pango_cairo_create_layout(measureCairo_);
        // The default styles belong to the context, which outlives the documents, so they are
        // loaded once for every page.
        context_.load_master_stylesheet(kDefaultStyle);
    }

    ~HtmlContainer() {
        // The document goes first, since its destruction calls back into this container, for
        // instance to delete its fonts.
        document_.reset();
        for (auto& [url, surface] : images_)
            if (surface) cairo_surface_destroy(surface);
        g_object_unref(measureLayout_);
        cairo_destroy(measureCairo_);
        cairo_surface_destroy(measureSurface_);
    }

    // Replaces the current page. Pictures from an earlier load stay in images_, where they can be
    // used again and still count towards the limits.
    void load(const std::string& html, const std::string& base) {
        base_ = base;
        title_.clear();
        refusal_.reset();
        document_.reset();
        // A longer page is cut to its first kMaxHtmlBytes bytes, not refused for its length.
        std::string text = html.size() > HtmlPage::kMaxHtmlBytes ? html.substr(0, HtmlPage::kMaxHtmlBytes) : html;
        // Bounded before the parser sees it, and again on what it built before the layout.
        refusal_ = pageOverBounds(text);
        // A refused page leaves no document behind, so contentHeight() gives 0 and paint() draws
        // nothing.
        if (refusal_) return;
        document_ = litehtml::document::createFromUTF8(text.c_str(), this, &context_);
        if (document_ && document_->root()) refusal_ = layoutOverBudget(document_->root());
        if (refusal_) {
            document_.reset();
            // Parsing may already have set a title through set_caption, and a refused page should
            // not show one.
            title_.clear();
            return;
        }
        layout();
    }

    void layout() {
        // Also run after a resize and after each picture that arrives, as both can move everything
        // on the page.
        if (document_) document_->render(width_);
    }

    // ---- litehtml::document_container ----
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        auto font = std::make_unique<Font>();
        // Every page falls back on the CJK face, so Chinese text never shows as boxes.
        std::string families = pageFamily(faceName) + "," + kDefaultFamily;
        font->description = pango_font_description_new();
        pango_font_description_set_family(font->description, families.c_str());
        // An absolute size is taken in device units, so no screen resolution is applied to the
        // pixel size.
        pango_font_description_set_absolute_size(font->description, fontSize(size) * PANGO_SCALE);
        // Rounded to the nearest hundred within 100 to 900: 650 becomes 700 and 0 becomes 100.
        pango_font_description_set_weight(font->description,
                                          static_cast<PangoWeight>(std::clamp((weight + 50) / 100 * 100, 100, 900)));
        pango_font_description_set_style(font->description,
                                         italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoContext* pc = pango_layout_get_context(measureLayout_);
        PangoFontMetrics* metrics = pango_context_get_metrics(pc, font->description, nullptr);
        font->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
        font->descent = PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        font->underline = decoration & litehtml::font_decoration_underline;
        font->strike = decoration & litehtml::font_decoration_linethrough;
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->descent;
            fm->height = font->ascent + font->descent;
            // An estimate: half the ascent stands in for the height of a small letter.
            fm->x_height = font->ascent / 2;
            // Spaces need drawing only where an underline or strike-through has to run across
            // them.
            fm->draw_spaces = font->underline || font->strike;
        }
        // litehtml now owns the font through this number and gives it back to delete_font.
        return reinterpret_cast<litehtml::uint_ptr>(font.release());
    }

    void delete_font(litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font) return;
        // The description is a pango object that the Font does not free by itself.
        pango_font_description_free(font->description);
        delete font;
    }

    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font || !text) return 0;
        // Layout asks for the same words many times, and shaping text with pango costs far more
        // than a lookup.
        auto it = font->widths.find(text);
        if (it != font->widths.end()) return it->second;
        // The measuring layout is shared by all fonts and keeps its last settings, so font and
        // text are set before each use.
        pango_layout_set_font_description(measureLayout_, font->description);
        pango_layout_set_text(measureLayout_, text, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(measureLayout_, &w, &h);
        // Bounds the memory one font can take; once the map is full, new texts are measured on
        // every call.
        if (font->widths.size() < 20000) font->widths.emplace(text, w);
        return w;
    }

    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        auto* font = reinterpret_cast<Font*>(handle);
        if (!font || !text) return;
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, color);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font->description);
        pango_layout_set_text(layout, text, -1);
        // With an ascent of 14 and a baseline of 16 the layout starts 2 pixels above pos.y, which
        // puts the letters on the line litehtml planned.
        int baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
        // litehtml places the box's top; pango draws from the layout's top, whose baseline may sit
        // lower than the font's ascent says.
        cairo_move_to(cr, pos.x, pos.y + font->ascent - baseline);
        pango_cairo_show_layout(cr, layout);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        if (font->underline || font->strike) {
            cairo_set_line_width(cr, 1);
            // For a box at y 100 with an ascent of 20 the strike runs at 113 and the underline at
            // 121.5. The half lets the one-pixel underline cover a single row of pixels and not
            // blur over two.
            double y = font->strike ? pos.y + font->ascent * 0.65 : pos.y + font->ascent + 1.5;
            cairo_move_to(cr, pos.x, y);
            cairo_line_to(cr, pos.x + w, y);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }

    // At 96 pixels and 72 points to the inch 12 points are 16 pixels; the division rounds down, so
    // 10 points give 13.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return kDefaultFamily; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        if (marker.marker_type == litehtml::list_style_type_none) return;
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        setColor(cr, marker.color);
        // Leaves a pixel of room around the dot: a box 8 wide gives a radius of 3, and tiny boxes
        // still get 1.5.
        double r = std::max(1.5, marker.pos.width / 2.0 - 1);
        cairo_arc(cr, marker.pos.x + marker.pos.width / 2.0, marker.pos.y + marker.pos.height / 2.0, r, 0, 2 * M_PI);
        if (marker.marker_type == litehtml::list_style_type_circle) cairo_stroke(cr);
        else cairo_fill(cr);
        cairo_restore(cr);
    }

    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        // An address found in a style sheet may bring a base of its own; without one the page's
        // base is used.
        std::string url = HtmlPage::resolve(baseurl && *baseurl ? baseurl : base_, src ? src : "");
        // Pictures come from the web or the app's own files, nowhere else.
        if (url.empty() || images_.count(url) || !(isWebAddress(url) || isShippedName(url))) return;
        // Counts every picture asked for, whether or not it has arrived.
        if (images_.size() >= HtmlPage::kMaxImages) return;
        // Entered before the loader is called. The empty entry keeps the picture from being
        // requested twice, and imageArrived takes in only addresses it finds here.
        images_[url] = nullptr;
        if (loader_) loader_(url);
    }

    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        // A picture that has not arrived measures 0 by 0; the layout run on its arrival makes room
        // for it.
        sz.width = sz.height = 0;
        cairo_surface_t* image = imageOf(src, baseurl);
        if (!image) return;
        sz.width = cairo_image_surface_get_width(image);
        sz.height = cairo_image_surface_get_height(image);
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        roundedRect(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height, bg.border_radius);
        // Holds both the colour and the picture inside the rounded corners.
        cairo_clip(cr);
        if (bg.color.alpha) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        // Painted over the colour, which is all that shows until the picture is there.
        if (cairo_surface_t* image = imageOf(bg.image.c_str(), bg.baseurl.c_str())) {
            double iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);
            // A size of 0 keeps the picture's own: a picture 50 wide is doubled for an image size
            // of 100 and left alone for 0.
            double sx = bg.image_size.width > 0 ? bg.image_size.width / iw : 1;
            double sy = bg.image_size.height > 0 ? bg.image_size.height / ih : 1;
            // Moved before it is scaled, so the position counts in page pixels and not in scaled
            // picture pixels.
            cairo_translate(cr, bg.position_x, bg.position_y);
            cairo_scale(cr, sx, sy);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
            if (bg.repeat != litehtml::background_repeat_no_repeat) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_set_source(cr, pattern);
            if (bg.repeat == litehtml::background_repeat_no_repeat) {
                // Limits the fill to one copy of the picture; the repeating case paints the whole
                // clip instead.
                cairo_rectangle(cr, 0, 0, iw, ih);
                cairo_fill(cr);
            } else {
                cairo_paint(cr);
            }
            // The context holds its own reference to the pattern, so this one can be dropped at
            // once.
            cairo_pattern_destroy(pattern);
        }
        cairo_restore(cr);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p, bool) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        auto visible = [](const litehtml::border& side) {
            return side.width > 0 && side.style != litehtml::border_style_none &&
                   side.style != litehtml::border_style_hidden && side.color.alpha > 0;
        };
        cairo_save(cr);
        applyClip(cr);
        bool same = b.left.width == b.top.width && b.top.width == b.right.width && b.right.width == b.bottom.width &&
                    b.left.color.red == b.top.color.red && b.left.color.green == b.top.color.green &&
                    b.left.color.blue == b.top.color.blue;
        if (same && visible(b.top) && visible(b.left) && visible(b.right) && visible(b.bottom)) {
            double w = b.top.width;
            // A stroke lies half on each side of its path, so the path moves in by half the width:
            // a border of 4 is inset by 2 and stays within the box.
            roundedRect(cr, p.x + w / 2, p.y + w / 2, p.width - w, p.height - w, b.radius);
            setColor(cr, b.top.color);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        } else {
            // Sides that differ are drawn as separate filled bars. They overlap in the corners,
            // where the left and right bars, drawn last, end up on top.
            auto side = [&](const litehtml::border& s, double x, double y, double w, double h) {
                if (!visible(s)) return;
                setColor(cr, s.color);
                cairo_rectangle(cr, x, y, w, h);
                cairo_fill(cr);
            };
            side(b.top, p.x, p.y, p.width, b.top.width);
            side(b.bottom, p.x, p.y + p.height - b.bottom.width, p.width, b.bottom.width);
            side(b.left, p.x, p.y, b.left.width, p.height);
            side(b.right, p.x + p.width - b.right.width, p.y, b.right.width, p.height);
        }
        cairo_restore(cr);
    }

    void set_caption(const litehtml::tchar_t* caption) override { title_ = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* base) override {
        // The page's base may itself be relative, so it is resolved against the one in force; an
        // empty one changes nothing.
        if (base && *base) base_ = HtmlPage::resolve(base_, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    // Only noted here: linkAt() sends the click and reads the address once litehtml has returned.
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        clicked_ = url ? url : "";
    }
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (tt == litehtml::text_transform_uppercase)
            for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (tt == litehtml::text_transform_lowercase)
            for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Pages bring their styles inline; style sheets from elsewhere are not fetched.
    void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override { text.clear(); }
    // Kept as a stack and not set in cairo directly, because each drawing callback restores the
    // cairo state at its end and has to apply the clips anew.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
        clips_.emplace_back(pos, radius);
    }
    void del_clip() override {
        if (!clips_.empty()) clips_.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override {
        client = litehtml::position(0, 0, width_, viewportHeight_);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // No element of our own: litehtml then makes its built-in one for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = width_;
        media.height = media.device_height = viewportHeight_;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

    // ---- used by HtmlPage ----
    cairo_surface_t* imageOf(const char* src, const char* baseurl) const {
        if (!src || !*src) return nullptr;
        // Resolved exactly as in load_image, since the result is the key the picture was stored
        // under.
        auto it = images_.find(HtmlPage::resolve(baseurl && *baseurl ? baseurl : base_, src));
        return it == images_.end() ? nullptr : it->second;
    }

    void applyClip(cairo_t* cr) const {
        // Each cairo_clip narrows the region left by the one before, so nested clips intersect.
        for (const auto& [pos, radius] : clips_) {
            roundedRect(cr, pos.x, pos.y, pos.width, pos.height, radius);
            cairo_clip(cr);
        }
    }

    // Empty before the first load and after a refused one, which is why its users test it first.
    std::shared_ptr<litehtml::document> document_;
    litehtml::context context_;
    std::string base_, title_, clicked_;
    // Why the last load was turned down; empty when it was not.
    std::optional<std::string> refusal_;
    int64_t picturePixels_ = 0;  // of the pictures decoded so far
    int width_ = 0, viewportHeight_ = 0;
    // By resolved address, owned by this map. Null while a picture is awaited and when it could
    // not be decoded.
    std::map<std::string, cairo_surface_t*> images_;
    HtmlPage::ImageLoader loader_;

private:
    std::vector<std::pair<litehtml::position, litehtml::border_radiuses>> clips_;
    cairo_surface_t* measureSurface_ = nullptr;
    cairo_t* measureCairo_ = nullptr;
    PangoLayout* measureLayout_ = nullptr;
};

HtmlPage::HtmlPage(int width, int viewportHeight, ImageLoader loader)
    : container_(std::make_unique<HtmlContainer>(std::move(loader))), width_(width), viewportHeight_(viewportHeight) {
    container_->width_ = width;
    container_->viewportHeight_ = viewportHeight;
}

// Defined here because destroying the container needs the full HtmlContainer type.
HtmlPage::~HtmlPage() = default;

void HtmlPage::load(const std::string& html, const std::string& baseUrl) { container_->load(html, baseUrl); }

// The sizes are held in both objects and must change together: painting reads the ones here,
// layout those in the container.
void HtmlPage::resize(int width, int viewportHeight) {
    width_ = container_->width_ = width;
    viewportHeight_ = container_->viewportHeight_ = viewportHeight;
    container_->layout();
}

int HtmlPage::contentHeight() const { return container_->document_ ? container_->document_->height() : 0; }
const std::string& HtmlPage::title() const { return container_->title_; }
const std::string& HtmlPage::baseUrl() const { return container_->base_; }
const std::optional<std::string>& HtmlPage::refusal() const { return container_->refusal_; }

std::vector<std::string> HtmlPage::links() const {
    std::vector<std::string> out;
    if (!container_->document_ || !container_->document_->root()) return out;
    // Addresses are resolved against the same base as in linkAt(), so the two can be compared.
    for (const auto& a : container_->document_->root()->select_all(std::string("a[href]")))
        if (const char* href = a->get_attr("href")) out.push_back(resolve(container_->base_, href));
    return out;
}

void HtmlPage::paint(cairo_t* cr, int top, int height) const {
    if (!container_->document_) return;
    litehtml::position clip(0, top, width_, height);
    // Gives the caller's context back with the state it came with.
    cairo_save(cr);
    container_->document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, -top, &clip);
    cairo_restore(cr);
}

std::string HtmlPage::linkAt(int x, int y) {
    auto& doc = container_->document_;
    if (!doc) return {};
    // Otherwise a click that hits nothing would report the link of an earlier one.
    container_->clicked_.clear();
    litehtml::position::vector redraw;
    // Plays a whole click, from hover to press to release. The link under the point, if there is
    // one, comes back through on_anchor_click.
    doc->on_mouse_over(x, y, x, y, redraw);
    doc->on_lbutton_down(x, y, x, y, redraw);
    doc->on_lbutton_up(x, y, x, y, redraw);
    // Takes the hover state off again, so the page is not left looking as if the mouse were still
    // there.
    doc->on_mouse_leave(redraw);
    // resolve() would turn an empty address into the page's own, so a miss has to return before
    // it.
    if (container_->clicked_.empty()) return {};
    return resolve(container_->base_, container_->clicked_);
}

bool HtmlPage::imageArrived(const std::string& url, const std::string& bytes) {
    auto it = container_->images_.find(url);
    // Drops pictures that were never asked for and second deliveries of one already decoded.
    if (it == container_->images_.end() || it->second) return false;
    // The page's pictures together stay within a budget, however many small files claim big ones.
    it->second = decodeForCairo(bytes, kMaxPicturePixels - container_->picturePixels_);
    if (!it->second) return false;
    // Only decoded pictures use up the budget; a failed one costs nothing and its entry stays
    // empty.
    container_->picturePixels_ +=
        int64_t{cairo_image_surface_get_width(it->second)} * cairo_image_surface_get_height(it->second);
    container_->layout();
    return true;
}

std::string HtmlPage::resolve(const std::string& base, const std::string& url) {
    if (url.empty()) return base;
    // An address with a scheme of its own ("http:", "bloomreap:", "line:") stands as it is.
    size_t colon = url.find(':');
    // A slash before the colon rules a scheme out, so "a/b:c" is still taken as relative.
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(url.begin(), url.begin() + static_cast<long>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return url;
    // With the base "docs/page.html?x=1#top", "#end" gives "docs/page.html?x=1#end", "?y=2" gives
    // "docs/page.html?y=2" and "img.png" gives "docs/img.png".
    std::string noFragment = base.substr(0, base.find('#'));
    if (url[0] == '#') return noFragment + url;
    std::string noQuery = noFragment.substr(0, noFragment.find('?'));
    size_t schemeEnd = noQuery.find("://");
    // Searches past the "://" so that its slashes are not taken for the path. No match means a
    // host with no path; a base without a scheme is all path and starts at 0.
    size_t pathStart = schemeEnd == std::string::npos ? 0 : noQuery.find('/', schemeEnd + 3);
    // Tested before the single slash, which would match as well. Such an address names its own
    // host and borrows only the scheme.
    if (url.rfind("//", 0) == 0)
        return (schemeEnd == std::string::npos ? "http:" : noQuery.substr(0, schemeEnd + 1)) + url;
    if (url[0] == '?') return noQuery + url;
    // Keeps the scheme and host and replaces the whole path; with a base that has no scheme
    // nothing is kept.
    if (url[0] == '/')
        return (pathStart == std::string::npos ? noQuery : noQuery.substr(0, pathStart)) + url;
    size_t lastSlash = noQuery.rfind('/');
    // In a base that is only scheme and host the last slash belongs to the scheme, and cutting
    // there would lose the host, so a slash is added after it instead.
    if (lastSlash == std::string::npos || (pathStart == std::string::npos && schemeEnd != std::string::npos))
        return (schemeEnd == std::string::npos ? std::string() : noQuery + "/") + url;
    return noQuery.substr(0, lastSlash + 1) + url;
}

} // namespace eng::detail
