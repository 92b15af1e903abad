#include "graphics/painter.h"

#include <algorithm>
#include <cmath>

#include "eng/image_object.h"
#include "eng/shapes.h"
#include "eng/text_object.h"
#include "graphics/image_cache.h"
#include "graphics/shape_geometry.h"
#include "text/text_raster.h"

namespace eng::detail {

namespace {

uint8_t scaled(uint8_t channel, float alpha) {
    return static_cast<uint8_t>(std::clamp(std::lround(channel * alpha), 0L, 255L));
}

SDL_Color withAlpha(Color c, float alpha) { return SDL_Color{c.r, c.g, c.b, scaled(c.a, alpha)}; }

// Axis-aligned without mirroring: SDL's plain rectangle paths draw it exactly.
bool isUprightScale(const Affine& t) { return t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0; }

SDL_FPoint toPoint(const Affine& t, float x, float y) {
    Vec2 p = t.apply({x, y});
    return SDL_FPoint{p.x, p.y};
}

} // namespace

void Painter::draw(const DisplayObject& object, const Affine& parentToPixels, float parentAlpha, bool asCaptured) {
    if (!object.isVisible && !asCaptured) return;
    float alpha = asCaptured ? parentAlpha : parentAlpha * object.alpha;
    if (alpha <= 0) return;
    Affine t = parentToPixels * object.localTransform();
    switch (object.drawType()) {
    case DrawType::Group:
        for (const auto& child : static_cast<const Group&>(object).children()) draw(*child, t, alpha);
        break;
    case DrawType::Rect:
    case DrawType::RoundedRect:
    case DrawType::Circle: drawShape(static_cast<const Shape&>(object), t, alpha); break;
    case DrawType::Image: drawImage(static_cast<const ImageObject&>(object), t, alpha); break;
    case DrawType::Text:
    case DrawType::EmbossedText: drawText(static_cast<const TextObject&>(object), t, alpha); break;
    case DrawType::None: break;
    }
}

void Painter::drawShape(const Shape& shape, const Affine& t, float alpha) {
    Bounds box = shape.localBox();
    if (box.empty()) return;
    float radius = 0;
    if (shape.drawType() == DrawType::RoundedRect) radius = static_cast<const RoundedRect&>(shape).cornerRadius;
    if (shape.drawType() == DrawType::Circle) radius = static_cast<const Circle&>(shape).radius;
    radius = std::clamp(radius, 0.0f, std::min(box.width(), box.height()) / 2);

    bool stroked = shape.strokeWidth > 0 && shape.stroke.a > 0;
    SDL_Color fill = withAlpha(shape.fill, alpha);
    float pixelScale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));

    if (radius <= 0 && isUprightScale(t)) {
        if (fill.a > 0) {
            SDL_FPoint p0 = toPoint(t, box.xMin, box.yMin), p1 = toPoint(t, box.xMax, box.yMax);
            SDL_FRect rect{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, fill.r, fill.g, fill.b, fill.a);
            SDL_RenderFillRectF(renderer_, &rect);
        }
    } else if (fill.a > 0) {
        int perCorner = segmentsPerCorner(radius * pixelScale);
        roundedRectOutline(box.xMin, box.yMin, box.xMax, box.yMax, radius, perCorner, outer_);
        fillPolygon(outer_, t, fill);
    }
    if (stroked) {
        float half = shape.strokeWidth / 2;
        int perCorner = segmentsPerCorner((radius + half) * pixelScale);
        roundedRectOutline(box.xMin - half, box.yMin - half, box.xMax + half, box.yMax + half, radius + half,
                           perCorner, outer_);
        float innerW = box.width() - 2 * half, innerH = box.height() - 2 * half;
        if (innerW <= 0 || innerH <= 0) {
            fillPolygon(outer_, t, withAlpha(shape.stroke, alpha));
        } else {
            roundedRectOutline(box.xMin + half, box.yMin + half, box.xMax - half, box.yMax - half,
                               std::max(0.0f, radius - half), perCorner, inner_);
            fillRing(outer_, inner_, t, withAlpha(shape.stroke, alpha));
        }
    }
}

void Painter::fillPolygon(const std::vector<Vec2>& outline, const Affine& t, SDL_Color color) {
    if (outline.size() < 3) return;
    vertices_.clear();
    indices_.clear();
    for (const Vec2& p : outline) vertices_.push_back(SDL_Vertex{toPoint(t, p.x, p.y), color, {0, 0}});
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void Painter::fillRing(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Affine& t,
                       SDL_Color color) {
    size_t n = std::min(outer.size(), inner.size());
    if (n < 3) return;
    vertices_.clear();
    indices_.clear();
    for (size_t i = 0; i < n; ++i) {
        vertices_.push_back(SDL_Vertex{toPoint(t, outer[i].x, outer[i].y), color, {0, 0}});
        vertices_.push_back(SDL_Vertex{toPoint(t, inner[i].x, inner[i].y), color, {0, 0}});
    }
    for (size_t i = 0; i < n; ++i) {
        int o0 = static_cast<int>(2 * i), i0 = o0 + 1;
        int o1 = static_cast<int>(2 * ((i + 1) % n)), i1 = o1 + 1;
        indices_.insert(indices_.end(), {o0, o1, i0, i0, o1, i1});
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void Painter::drawQuad(SDL_Texture* texture, float x0, float y0, float x1, float y1, const Affine& t,
                       SDL_Color color) {
    if (color.a == 0) return;
    if (isUprightScale(t)) {
        SDL_FPoint p0 = toPoint(t, x0, y0), p1 = toPoint(t, x1, y1);
        SDL_FRect dst{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        return;
    }
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_Vertex quad[4] = {{toPoint(t, x0, y0), color, {0, 0}},
                          {toPoint(t, x1, y0), color, {1, 0}},
                          {toPoint(t, x1, y1), color, {1, 1}},
                          {toPoint(t, x0, y1), color, {0, 1}}};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, quad, 4, kIndices, 6);
}

void Painter::drawImage(const ImageObject& image, const Affine& t, float alpha) {
    const auto& data = image.imageData();
    if (!data || image.width() == 0 || image.height() == 0) return;
    SDL_Texture* texture = textures_.get(data, data->surface);
    if (!texture) return;
    drawQuad(texture, 0, 0, image.width(), image.height(), t, withAlpha(image.tint, alpha));
}

void Painter::drawText(const TextObject& text, const Affine& t, float alpha) {
    const auto& raster = text.raster();
    if (!raster || !raster->surface) return;
    SDL_Texture* texture = textures_.get(raster, raster->surface);
    if (!texture) return;
    float w = static_cast<float>(raster->surface->w), h = static_cast<float>(raster->surface->h);
    if (text.drawType() == DrawType::EmbossedText) {
        const auto& embossed = static_cast<const EmbossedText&>(text);
        Vec2 s = embossed.shadowOffset, hl = embossed.highlightOffset;
        drawQuad(texture, s.x, s.y, s.x + w, s.y + h, t, withAlpha(embossed.shadow, alpha));
        drawQuad(texture, hl.x, hl.y, hl.x + w, hl.y + h, t, withAlpha(embossed.highlight, alpha));
    }
    drawQuad(texture, 0, 0, w, h, t, withAlpha(text.color, alpha));
}

} // namespace eng::detail
