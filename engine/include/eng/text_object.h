#pragma once
// Texts on screen. Created at a position, a text is placed by its top-left corner; its width and
// height come from the real layout (the wrap width when it wraps). Changing the text, font, size,
// wrap width or alignment lays it out again; the renderer draws it from a cached raster, so an
// unchanged text is not rendered again (a text's colour and opacity are applied when drawn:
// the colour's alpha multiplies the object's).
#include <memory>
#include <string>

#include "eng/display_object.h"
#include "eng/text_layout.h"

namespace eng {

namespace detail { struct TextRaster; }

class TextObject : public DisplayObject {
public:
    static std::shared_ptr<TextObject> create(std::string text, float x = 0, float y = 0, TextStyle style = {},
                                              Color color = {255, 255, 255, 255});

    std::string kind() const override { return "text"; }
    DrawType drawType() const override { return DrawType::Text; }

    // The text as given, control characters included (dumps and searches see it byte for byte).
    const std::string& text() const { return text_; }
    void setText(std::string text);

    const TextStyle& style() const { return style_; }
    void setStyle(const TextStyle& style);
    void setFont(FontFace font);
    void setFontSize(float size);
    void setWrapWidth(float width);
    void setAlign(TextAlign align);

    Color color{255, 255, 255, 255};
    void setFillColor(Color c) override { color = c; }

    float width() const override { return layout_.width; }
    float height() const override { return layout_.height; }
    const TextLayout& layout() const { return layout_; }

    void describe(Json& out) const override;

    // The rendered text in a colour at a screen scale (made on first use; shared by every object
    // showing the same text in the same colour).
    std::shared_ptr<const detail::TextRaster> raster(Color ink, float scale = 1) const;

protected:
    void relayout();

    std::string text_;
    TextStyle style_;
    TextLayout layout_;
    std::string key_;
    // The last raster used, so an unchanged text costs no cache lookup.
    mutable std::shared_ptr<const detail::TextRaster> raster_;
    mutable Color rasterColor_;
    mutable float rasterScale_ = 1;
};

// A text with a light highlight below right and a dark shadow above left, so it looks pressed
// into the surface behind it.
class EmbossedText : public TextObject {
public:
    static std::shared_ptr<EmbossedText> create(std::string text, float x = 0, float y = 0, TextStyle style = {},
                                                Color color = {255, 255, 255, 255});

    std::string kind() const override { return "embossedText"; }
    DrawType drawType() const override { return DrawType::EmbossedText; }
    void describe(Json& out) const override;

    Color highlight{255, 255, 255, 192};
    Color shadow{0, 0, 0, 128};
    Vec2 highlightOffset{1, 1};
    Vec2 shadowOffset{-1, -1};
};

} // namespace eng
