/*
 * Holds a text with its style and turns it into a layout and, when asked, a raster. Changes go
 * through setText() or setStyle(), which end in relayout(): it makes the layout and the key anew
 * and drops the raster, so the three keep matching. raster() then fills a cache with room for one
 * raster, made for one ink and one scale.
 */
#include "eng/text_object.h"

#include "text/fonts.h"
#include "text/text_raster.h"

namespace eng {

namespace {

template <typename T>
std::shared_ptr<T> makeText(std::string text, float x, float y, TextStyle style, Color color) {
    auto object = std::make_shared<T>();
    object->x = x;
    object->y = y;
    object->color = color;
    object->setStyle(style);
    object->setText(std::move(text));
    return object;
}

const char* alignName(TextAlign align) {
    switch (align) {
    case TextAlign::Left: return "left";
    case TextAlign::Center: return "center";
    case TextAlign::Right: return "right";
    }
    return "left";
}

} // namespace

std::shared_ptr<TextObject> TextObject::create(std::string text, float x, float y, TextStyle style, Color color) {
    return makeText<TextObject>(std::move(text), x, y, style, color);
}

std::shared_ptr<EmbossedText> EmbossedText::create(std::string text, float x, float y, TextStyle style, Color color) {
    return makeText<EmbossedText>(std::move(text), x, y, style, color);
}

void TextObject::setText(std::string text) {
    // The key is empty until the first relayout(), so the same text is skipped only once a layout
    // exists.
    if (text == text_ && !key_.empty()) return;
    text_ = std::move(text);
    relayout();
}

void TextObject::setStyle(const TextStyle& style) {
    if (style == style_ && !key_.empty()) return;
    style_ = style;
    relayout();
}

void TextObject::setFont(FontFace font) {
    // The change is made on a copy: written straight into style_, it would look equal to the old
    // style in setStyle(), and the layout would stay as it was.
    TextStyle s = style_;
    s.font = font;
    setStyle(s);
}

void TextObject::setFontSize(float size) {
    TextStyle s = style_;
    s.size = size;
    setStyle(s);
}

void TextObject::setWrapWidth(float width) {
    TextStyle s = style_;
    s.wrapWidth = width;
    setStyle(s);
}

void TextObject::setAlign(TextAlign align) {
    TextStyle s = style_;
    s.align = align;
    setStyle(s);
}

void TextObject::relayout() {
    layout_ = layoutText(text_, style_);
    key_ = detail::textKey(text_, style_);
    raster_.reset();
}

std::shared_ptr<const detail::TextRaster> TextObject::raster(Color ink, float scale) const {
    // The ink's alpha plays no part in the raster, so a text that fades keeps the one it has.
    ink.a = 255;
    if (raster_ && rasterColor_ == ink && rasterScale_ == scale) return raster_;
    auto raster = detail::rasterText(key_, layout_, style_, ink, scale);
    // Keep the main colour's raster: an embossed text asks for its highlight and shadow too.
    if (!raster_ || ink == Color{color.r, color.g, color.b, 255}) {
        // Ink and scale are kept along with the raster, as the test above compares both. A first
        // raster in another ink fills the empty place until the main colour's replaces it.
        raster_ = raster;
        rasterColor_ = ink;
        rasterScale_ = scale;
    }
    return raster;
}

void TextObject::describe(Json& out) const {
    // Json text has to be valid UTF-8, which the game's own text need not be.
    out["text"] = validUtf8(text_);
    out["font"] = style_.font == FontFace::Bold ? "bold" : "regular";
    out["fontSize"] = style_.size;
    out["color"] = colorToJson(color);
    if (style_.wrapWidth > 0) out["wrapWidth"] = style_.wrapWidth;
    out["align"] = alignName(style_.align);
}

void EmbossedText::describe(Json& out) const {
    TextObject::describe(out);
    out["highlight"] = colorToJson(highlight);
    out["shadow"] = colorToJson(shadow);
}

} // namespace eng
