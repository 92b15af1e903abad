/*
 * Draws laid-out text into ARGB surfaces and keeps the results in a cache bounded by pixel count.
 * rasterText builds a key from the layout key, colour and scale; on a miss it renders the lines,
 * trims the empty border and stores the raster at the front of the cache. Callers and cache share
 * each raster, so dropping it from the cache does not invalidate one in use. A change of the font
 * generation empties the cache at its next use.
 */
#include "text/text_raster.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

#include "eng/log.h"
#include "text/fonts.h"

namespace eng {

namespace {

// Counts rasters actually built; cache hits leave it unchanged.
uint64_t& rasterCount() {
    static uint64_t count = 0;
    return count;
}

// Least recently used rasters are dropped beyond this many pixels (objects keep theirs alive).
constexpr size_t kCachePixelBudget = 8u << 20;

struct RasterCache {
    using Entry = std::pair<std::string, std::shared_ptr<const detail::TextRaster>>;
    // The index stores iterators into this list, which stay valid when entries move to the front.
    // Each entry repeats its key so that trim can find the matching index entry.
    std::list<Entry> order;  // front: most recently used
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    size_t pixels = 0;
    uint64_t generation = 0;

    static size_t pixelsOf(const detail::TextRaster& raster) {
        return raster.surface ? static_cast<size_t>(raster.surface->w) * raster.surface->h : 0;
    }
    void clear() {
        order.clear();
        index.clear();
        pixels = 0;
    }
    void trim() {
        // The newest raster stays even if it alone exceeds the budget of 8,388,608 pixels.
        while (pixels > kCachePixelBudget && order.size() > 1) {
            pixels -= pixelsOf(*order.back().second);
            index.erase(order.back().first);
            order.pop_back();
        }
    }
};

RasterCache& cache() {
    static RasterCache c;
    // The check sits in the accessor, so no lookup can return a raster drawn with fonts that have
    // since been replaced.
    if (c.generation != detail::fontGeneration()) {
        c.clear();
        c.generation = detail::fontGeneration();
    }
    return c;
}

} // namespace

uint64_t textRasterisations() { return rasterCount(); }

namespace detail {

TextRaster::~TextRaster() {
    if (surface) SDL_FreeSurface(surface);
}

// Holds what the layout depends on, with the size rounded just as it is for the font. A wrap width
// of 200 is stored as 3200 sixteenths. The text comes last, so separators inside it cannot be
// confused with the fields before it.
std::string textKey(std::string_view text, const TextStyle& style) {
    std::string key;
    key.reserve(text.size() + 32);
    key += style.font == FontFace::Bold ? 'B' : 'R';
    key += std::to_string(fontPixelSize(style.size));
    key += '/';
    key += std::to_string(static_cast<long>(std::lround(style.wrapWidth * 16)));
    key += '/';
    key += static_cast<char>('0' + static_cast<int>(style.align));
    key += '|';
    key.append(text);
    return key;
}

namespace {

SDL_Surface* render(const TextLayout& layout, const TextStyle& style, Color color, float scale) {
    // Rounded up, so a fractional last column or row still gets a pixel.
    int width = static_cast<int>(std::ceil(layout.width * scale));
    int height = static_cast<int>(std::ceil(layout.height * scale));
    // The font is opened at the scaled size for sharp glyphs, while line positions are the
    // unscaled layout's multiplied by scale. It is shared, so nothing in the loop below may ask
    // for another size of this face.
    TTF_Font* font = openFont(style.font, fontPixelSize(style.size * scale));
    if (!font || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return nullptr;
    // Transparent in the text's own colour, so blended edges keep that colour.
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, color.r, color.g, color.b, 0));
    const SDL_Color ink{color.r, color.g, color.b, 255};
    for (const TextLine& line : layout.lines) {
        if (line.text.empty()) continue;
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, line.text.c_str(), ink);
        if (!rendered) {
            warnOnce("text-render:" + line.text, std::string("cannot render text: ") + TTF_GetError());
            continue;
        }
        SDL_SetSurfaceBlendMode(rendered, SDL_BLENDMODE_BLEND);
        SDL_Rect at{static_cast<int>(std::lround(line.x * scale)), static_cast<int>(std::lround(line.y * scale)),
                    rendered->w, rendered->h};
        SDL_BlitSurface(rendered, nullptr, target, &at);
        SDL_FreeSurface(rendered);
    }
    return target;
}

// Cuts the picture down to its inked pixels; the cut-off offset goes to left and top.
SDL_Surface* trimmed(SDL_Surface* surface, int& left, int& top) {
    // Takes over the surface: it is either returned or freed. The box starts inside out, so x1 is
    // still -1 after the scan if no pixel had any alpha, which is the top byte of each ARGB pixel.
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) {
        SDL_FreeSurface(surface);
        return nullptr;  // nothing inked (blanks only)
    }
    if (x0 == 0 && y0 == 0 && x1 == surface->w - 1 && y1 == surface->h - 1) return surface;
    SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888);
    // If the smaller surface cannot be made, the full picture is used and left and top stay
    // unchanged, which still places it correctly.
    if (!cut) return surface;
    SDL_Rect from{x0, y0, cut->w, cut->h};
    // Without blending, the pixels are copied with their alpha as it is instead of being mixed
    // into the new surface.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(surface, &from, cut, nullptr);
    SDL_FreeSurface(surface);
    // If the first ink is at column 3 and row 5, left is 3 and top is 5; whoever draws the raster
    // must add them back.
    left = x0;
    top = y0;
    return cut;
}

} // namespace

// layoutKey must describe the given layout and style, since a hit returns the stored raster
// without looking at either.
std::shared_ptr<const TextRaster> rasterText(const std::string& layoutKey, const TextLayout& layout,
                                             const TextStyle& style, Color color, float scale) {
    RasterCache& c = cache();
    std::string key = layoutKey;
    // Alpha is left out because rendering ignores it, so texts that differ only in opacity share
    // one raster.
    key.append({'#', static_cast<char>(color.r), static_cast<char>(color.g), static_cast<char>(color.b)});
    if (scale != 1) key += "@" + std::to_string(scale);
    if (auto it = c.index.find(key); it != c.index.end()) {
        // Moves the entry to the front without copying it, marking it as most recently used.
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->second;
    }
    auto raster = std::make_shared<TextRaster>();
    raster->surface = render(layout, style, color, scale);
    if (raster->surface) raster->surface = trimmed(raster->surface, raster->left, raster->top);
    raster->scale = scale;
    rasterCount() += 1;
    // A raster without a surface, as for blank text, is stored too. It counts as 0 pixels and
    // spares a new attempt at each request.
    c.order.emplace_front(key, raster);
    c.index[key] = c.order.begin();
    c.pixels += RasterCache::pixelsOf(*raster);
    // Trimming comes after the new entry is at the front, so older rasters are dropped first.
    c.trim();
    return raster;
}

} // namespace detail
} // namespace eng
