/*
 * Reduces shapes, pictures and texts to DrawCommand steps and passes them to SDL. draw() picks a
 * method by draw type; that method skips what lies off the output, and drawTexture() or fillRect()
 * builds the step. Steps go through emit(), which either issues them at once or stores them, with
 * bounds and clip, in the list set by record(). Stored steps can be compared with sameAs() and
 * drawn later by replay(), with endReplay() closing the run. beginFrame() has to come first in a
 * frame, because the output size, text scale and clip it sets are used all the way down.
 */
#include "graphics/painter.h"

#include <algorithm>
#include <cmath>

#include "eng/image_object.h"
#include "eng/shapes.h"
#include "eng/text_object.h"
#include "graphics/image_cache.h"
#include "graphics/shape_raster.h"
#include "text/text_raster.h"

namespace eng::detail {

namespace {

// Rounds to nearest, so 255 at alpha 0.5 gives 127.5 and then 128. The clamp comes before the cast
// because an alpha above 1 would otherwise wrap around in eight bits.
uint8_t scaled(uint8_t channel, float alpha) {
    return static_cast<uint8_t>(std::clamp(std::lround(channel * alpha), 0L, 255L));
}

SDL_Color withAlpha(Color c, float alpha) { return SDL_Color{c.r, c.g, c.b, scaled(c.a, alpha)}; }

// Axis-aligned without mirroring: SDL's plain rectangle paths draw it exactly.
bool isUpright(const Affine& t) { return t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0; }

// A rotation with a (possibly mirrored) scale and no shear: columns at right angles.
bool isRotatedScale(const Affine& t) {
    // The dot product of the columns is their lengths times the cosine of the angle between them.
    // Comparing it with the lengths makes the tolerance independent of scale and absorbs the
    // rounding that multiplied rotations leave behind.
    float dot = t.a * t.c + t.b * t.d;
    float lengths = std::hypot(t.a, t.b) * std::hypot(t.c, t.d);
    return std::fabs(dot) <= 1e-4f * lengths;
}

SDL_FPoint toPoint(const Affine& t, float x, float y) {
    Vec2 p = t.apply({x, y});
    return SDL_FPoint{p.x, p.y};
}

const float kRadiansToDegrees = 57.29577951308232f;

// The software renderer cuts rectangles to whole pixels by truncation, and a size off by a hair
// (63.9999 for 64) turns a straight copy into a scaled one. Rounding both edges keeps sizes exact
// and neighbouring rectangles touching.
SDL_FRect snapped(const SDL_FRect& r) {
    // The size is taken from the rounded edges, not rounded by itself: x 10.4 with width 20.3 has
    // edges 10 and 31, so the width becomes 21. A neighbour starting at 30.7 also begins at 31.
    float x0 = std::round(r.x), y0 = std::round(r.y);
    return SDL_FRect{x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

} // namespace

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer), textures_(renderer) {
    SDL_RendererInfo info{};
    // If the query fails, software_ stays false and the renderer is treated as an accelerated one.
    if (SDL_GetRendererInfo(renderer, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The software renderer rotates with nearest sampling four times faster than with linear.
    textures_.setLinearScaling(!software_);
}

void Painter::beginFrame(float textScale) {
    // Quantised, so a window being resized does not render every text at every size on the way.
    textScale_ = textScale > 0 ? std::max(0.25f, std::round(textScale * 8) / 8) : 1;
    // bottomCoversOutput(), onScreen(), recordClear() and emit() all measure against this size, so
    // a stale one would drop or cut steps after a resize.
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    clip_.reset();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Follows the first visible child down through nested groups, multiplying transforms and opacity
// as draw() would, until it reaches an object that is not a group. A doubtful case answers false,
// which costs the caller one clear. Needs the output size from beginFrame().
bool Painter::bottomCoversOutput(const DisplayObject& root, const Affine& parentToPixels) const {
    const DisplayObject* object = &root;
    Affine t = parentToPixels * root.localTransform();
    float alpha = root.alpha;
    while (object->isGroup()) {
        const DisplayObject* first = nullptr;
        for (const auto& child : static_cast<const Group*>(object)->children())
            if (child->isVisible && child->alpha > 0) {
                first = child.get();
                break;
            }
        // A group with nothing to show ends the search, even if a later sibling higher up would
        // cover the output.
        if (!first) return false;
        object = first;
        t = t * first->localTransform();
        alpha *= first->alpha;
    }
    if (!object->isVisible || alpha < 1 || !isUpright(t)) return false;
    bool opaque = false;
    if (object->drawType() == DrawType::Image) {
        const auto& image = static_cast<const ImageObject&>(*object);
        opaque = image.imageData() && image.imageData()->opaque && image.tint.a == 255;
    } else if (object->drawType() == DrawType::Rect) {
        const auto& rect = static_cast<const RectShape&>(*object);
        // A visible stroke rules the rectangle out, since drawShape() then draws it from a raster
        // instead of as a plain fill.
        opaque = rect.fill.a == 255 && !(rect.strokeWidth > 0 && rect.stroke.a > 0);
    }
    if (!opaque) return false;
    // Edges are rounded as in snapped(), so a right edge at 639.6 still covers an output 640
    // pixels wide.
    SDL_FPoint p0 = toPoint(t, 0, 0), p1 = toPoint(t, object->width(), object->height());
    return std::round(p0.x) <= 0 && std::round(p0.y) <= 0 && std::round(p1.x) >= outputWidth_ &&
           std::round(p1.y) >= outputHeight_;
}

void Painter::draw(const DisplayObject& object, const Affine& parentToPixels, float parentAlpha, bool asCaptured) {
    if (!object.isVisible && !asCaptured) return;
    // A captured object ignores its own opacity and takes the parent's as given. The flag is not
    // passed on to drawChildren(), so children are drawn by the normal rules.
    float alpha = asCaptured ? parentAlpha : parentAlpha * object.alpha;
    // Opacity multiplies downwards, so a group at zero hides its whole subtree and the walk can
    // stop here.
    if (alpha <= 0) return;
    Affine t = parentToPixels * object.localTransform();
    switch (object.drawType()) {
    case DrawType::Group: drawChildren(static_cast<const Group&>(object), t, alpha); break;
    case DrawType::Rect:
    case DrawType::RoundedRect:
    case DrawType::Circle: drawShape(static_cast<const Shape&>(object), t, alpha); break;
    case DrawType::Image: drawImage(static_cast<const ImageObject&>(object), t, alpha); break;
    case DrawType::Text:
    case DrawType::EmbossedText: drawText(static_cast<const TextObject&>(object), t, alpha); break;
    case DrawType::None: break;
    }
}

void Painter::drawChildren(const Group& group, const Affine& t, float alpha) {
    if (!group.clip) {
        for (const auto& child : group.children()) draw(*child, t, alpha);
        return;
    }
    // SDL clips to upright rectangles only, so under a rotated group the clip becomes the box
    // around the turned rectangle. Its edges are rounded first and the size derived from them, as
    // in snapped().
    Bounds b = transformBounds(t, *group.clip);
    SDL_Rect rect{static_cast<int>(std::round(b.xMin)), static_cast<int>(std::round(b.yMin)), 0, 0};
    rect.w = static_cast<int>(std::round(b.xMax)) - rect.x;
    rect.h = static_cast<int>(std::round(b.yMax)) - rect.y;
    if (clip_) {
        SDL_Rect inside{};
        // A nested clip can only narrow the one around it; with no overlap the whole subtree is
        // skipped.
        if (!SDL_IntersectRect(&rect, &*clip_, &inside)) return;
        rect = inside;
    }
    if (rect.w <= 0 || rect.h <= 0) return;
    // Both the member and SDL's own clip are set and later put back, so siblings drawn after this
    // group get the outer clip. The member is needed as well because emit() copies it into
    // recorded steps.
    std::optional<SDL_Rect> outer = clip_;
    clip_ = rect;
    SDL_RenderSetClipRect(renderer_, &rect);
    for (const auto& child : group.children()) draw(*child, t, alpha);
    clip_ = outer;
    SDL_RenderSetClipRect(renderer_, outer ? &*outer : nullptr);
}

// Tests the box around the transformed quad, so a turned quad near a corner may pass without
// showing a pixel, but one that shows is not dropped. A quad that merely touches the output's edge
// counts as outside. The clip is not considered.
bool Painter::onScreen(const Quad& q, const Affine& t) const {
    Bounds b = transformBounds(t, Bounds{q.x0, q.y0, q.x1, q.y1});
    return b.xMax > 0 && b.yMax > 0 && b.xMin < outputWidth_ && b.yMin < outputHeight_;
}

// Two opposite corners describe the result only under an upright transform, which drawShape()
// checks before calling.
void Painter::fillRect(const Quad& q, const Affine& t, SDL_Color color) {
    SDL_FPoint p0 = toPoint(t, q.x0, q.y0), p1 = toPoint(t, q.x1, q.y1);
    DrawCommand command;
    command.kind = DrawCommand::Kind::Fill;
    command.dst = SDL_FRect{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
    if (software_) command.dst = snapped(command.dst);
    command.blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    command.color = color;
    emit(std::move(command));
}

// Has to be called before draw() fills the list, since steps are replayed in list order and this
// one covers the whole output. The blend mode stays at its default of none, so the colour replaces
// what was there, alpha included.
void Painter::recordClear(Color color) {
    if (!record_) return;
    DrawCommand command;
    command.kind = DrawCommand::Kind::Fill;
    command.dst = SDL_FRect{0, 0, static_cast<float>(outputWidth_), static_cast<float>(outputHeight_)};
    command.color = SDL_Color{color.r, color.g, color.b, color.a};
    emit(std::move(command));
}

namespace {

SDL_Rect outerPixels(float x0, float y0, float x1, float y1) {
    // Rounds outwards so partly covered pixels count: 10.2 to 20.1 gives left 10 and width 11.
    int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
    return SDL_Rect{left, top, static_cast<int>(std::ceil(x1)) - left, static_cast<int>(std::ceil(y1)) - top};
}

// The pixels a step may touch: its box, with a margin where SDL's rasteriser rounds its own way.
SDL_Rect touchedPixels(const DrawCommand& c) {
    switch (c.kind) {
    case DrawCommand::Kind::Fill:
    case DrawCommand::Kind::Copy: return outerPixels(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
    case DrawCommand::Kind::CopyRotated: {
        double radians = c.angle / kRadiansToDegrees;
        float cs = static_cast<float>(std::fabs(std::cos(radians))), sn = static_cast<float>(std::fabs(std::sin(radians)));
        // Half the extents of the turned box plus two pixels. A 100 by 20 copy turned by 90
        // degrees has ex = 20 / 2 + 2 = 12 and ey = 100 / 2 + 2 = 52. The absolute sine and cosine
        // make this hold in every quadrant, and a flip does not change the box.
        float ex = (c.dst.w * cs + c.dst.h * sn) / 2 + 2, ey = (c.dst.w * sn + c.dst.h * cs) / 2 + 2;
        float cx = c.dst.x + c.dst.w / 2, cy = c.dst.y + c.dst.h / 2;
        return outerPixels(cx - ex, cy - ey, cx + ex, cy + ey);
    }
    case DrawCommand::Kind::Triangles: {
        float x0 = c.quad[0].position.x, x1 = x0, y0 = c.quad[0].position.y, y1 = y0;
        for (const SDL_Vertex& v : c.quad) {
            x0 = std::min(x0, v.position.x);
            x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y);
            y1 = std::max(y1, v.position.y);
        }
        return outerPixels(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    }
    }
    return SDL_Rect{};
}

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

} // namespace

// Compares what decides the pixels. The owner is compared along with the texture because a
// destroyed texture's address can be used again for another one, while an owner held by a stored
// step keeps its own address. The scaled flag and the bounds are left out: they follow from the
// compared fields, the texture's size and the output size, and the renderer redraws everything
// when the output size changes.
bool DrawCommand::sameAs(const DrawCommand& o) const {
    if (kind != o.kind || texture != o.texture || owner != o.owner || blend != o.blend || !sameColor(color, o.color) ||
        clipped != o.clipped || (clipped && !sameRect(clip, o.clip)))
        return false;
    if (kind == Kind::Triangles) {
        for (int i = 0; i < 4; ++i)
            if (quad[i].position.x != o.quad[i].position.x || quad[i].position.y != o.quad[i].position.y ||
                quad[i].tex_coord.x != o.quad[i].tex_coord.x || quad[i].tex_coord.y != o.quad[i].tex_coord.y ||
                !sameColor(quad[i].color, o.quad[i].color))
                return false;
        return true;
    }
    // Angle and flip count only for rotated copies; the other kinds do not read them.
    return sameRect(dst, o.dst) && (kind != Kind::CopyRotated || (angle == o.angle && flip == o.flip));
}

// Takes the step over: when recording, it is moved into the list with everything replay() needs,
// since the clip now in force will be gone by then.
void Painter::emit(DrawCommand&& command) {
    if (!record_) {
        issue(command);
        return;
    }
    command.bounds = touchedPixels(command);
    if (clip_) {
        command.clipped = true;
        command.clip = *clip_;
        // The result can be ignored: without overlap the bounds become empty, and the intersection
        // with the output below then fails and drops the step.
        SDL_IntersectRect(&command.bounds, &*clip_, &command.bounds);
    }
    SDL_Rect output{0, 0, outputWidth_, outputHeight_};
    if (!SDL_IntersectRect(&command.bounds, &output, &command.bounds)) return;  // touches nothing
    if (command.kind == DrawCommand::Kind::Copy) {
        int w = 0, h = 0;
        SDL_QueryTexture(command.texture, nullptr, nullptr, &w, &h);
        // The exact comparison relies on snapped() having made software sizes whole. If the query
        // fails, the size stays 0 by 0 and the copy counts as scaled, the more careful answer.
        command.scaled = command.dst.w != static_cast<float>(w) || command.dst.h != static_cast<float>(h);
    }
    record_->push_back(std::move(command));
}

void Painter::issue(const DrawCommand& c) {
    switch (c.kind) {
    case DrawCommand::Kind::Fill:
        SDL_SetRenderDrawBlendMode(renderer_, c.blend);
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(renderer_, &c.dst);
        return;
    case DrawCommand::Kind::Copy:
    case DrawCommand::Kind::CopyRotated:
        // Blend mode and modulation stay on a texture between draws, and one texture may serve
        // several objects, so they are set for every step.
        SDL_SetTextureBlendMode(c.texture, c.blend);
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        if (c.kind == DrawCommand::Kind::Copy) SDL_RenderCopyF(renderer_, c.texture, nullptr, &c.dst);
        else SDL_RenderCopyExF(renderer_, c.texture, nullptr, &c.dst, c.angle, nullptr, c.flip);
        return;
    case DrawCommand::Kind::Triangles: {
        // The tint and opacity are in the vertex colours here, so the texture's own modulation is
        // set to neutral.
        SDL_SetTextureColorMod(c.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(c.texture, 255);
        SDL_SetTextureBlendMode(c.texture, c.blend);
        // Two triangles sharing the diagonal from corner 0 to corner 2, in the corner order
        // drawTexture() writes.
        static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, c.texture, c.quad, 4, kIndices, 6);
        return;
    }
    }
}

void Painter::replay(const DrawCommand& command, const SDL_Rect& area) {
    SDL_Rect cut = area;
    if (command.clipped && !SDL_IntersectRect(&area, &command.clip, &cut)) return;
    // Consecutive steps often share a clip, so SDL is told only when it changes. This holds as
    // long as nothing else sets the renderer's clip between replays; endReplay() forgets the
    // remembered one.
    if (!replayClip_ || !sameRect(*replayClip_, cut)) {
        SDL_RenderSetClipRect(renderer_, &cut);
        replayClip_ = cut;
    }
    issue(command);
}

void Painter::endReplay() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    replayClip_.reset();
}

void Painter::drawShape(const Shape& shape, const Affine& t, float alpha) {
    Bounds box = shape.localBox();
    if (box.empty()) return;
    bool stroked = shape.strokeWidth > 0 && shape.stroke.a > 0;
    if (shape.fill.a == 0 && !stroked) return;
    float radius = 0;
    if (shape.drawType() == DrawType::RoundedRect) radius = static_cast<const RoundedRect&>(shape).cornerRadius;
    if (shape.drawType() == DrawType::Circle) radius = static_cast<const Circle&>(shape).radius;

    Quad quad{box.xMin, box.yMin, box.xMax, box.yMax};
    // A plain upright rectangle needs no raster or texture. Any radius, stroke or turn sends the
    // shape down the raster path.
    if (radius <= 0 && !stroked && isUpright(t)) {
        if (onScreen(quad, t)) fillRect(quad, t, withAlpha(shape.fill, alpha));
        return;
    }
    // The stroke is centred on the outline, so half of it lies outside: a box 100 wide with a
    // stroke of 4 spans -2 to 102.
    float half = stroked ? shape.strokeWidth / 2 : 0;
    Quad outer{box.xMin - half, box.yMin - half, box.xMax + half, box.yMax + half};
    if (!onScreen(outer, t)) return;
    // Invisible strokes are reduced to zero width and a clear colour, so shapes that look alike
    // get the same key. Opacity is left out of the key and applied as texture modulation, so
    // fading a shape does not ask for a new raster at every step.
    ShapeKey key{box.width(), box.height(), radius, stroked ? shape.strokeWidth : 0, shape.fill,
                 stroked ? shape.stroke : Color{0, 0, 0, 0}};
    auto raster = shapeRaster(key);
    if (!raster) return;
    SDL_Texture* texture = textures_.get(raster, raster->surface);
    if (!texture) return;
    // The raster's offsets are relative to the box's corner, and one raster pixel spans one local
    // unit.
    Quad drawn{box.xMin + raster->left, box.yMin + raster->top, box.xMin + raster->left + raster->surface->w,
               box.yMin + raster->top + raster->surface->h};
    drawTexture(texture, raster, drawn, t, SDL_Color{255, 255, 255, scaled(255, alpha)}, raster->opaque);
}

void Painter::drawTexture(SDL_Texture* texture, const std::shared_ptr<const void>& owner, const Quad& q,
                          const Affine& t, SDL_Color color, bool opaque, bool additive) {
    if (color.a == 0) return;
    DrawCommand command;
    command.texture = texture;
    command.owner = owner;
    // Copying without blending is correct only if the texture is opaque and nothing fades it;
    // additive drawing takes precedence over both.
    command.blend = additive                   ? SDL_BLENDMODE_ADD
                    : opaque && color.a == 255 ? SDL_BLENDMODE_NONE
                                               : SDL_BLENDMODE_BLEND;
    command.color = color;
    if (isUpright(t)) {
        SDL_FPoint p0 = toPoint(t, q.x0, q.y0), p1 = toPoint(t, q.x1, q.y1);
        command.kind = DrawCommand::Kind::Copy;
        command.dst = SDL_FRect{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
        if (software_) command.dst = snapped(command.dst);
        emit(std::move(command));
        return;
    }
    if (software_ && isRotatedScale(t)) {
        // Rotation about the quad's centre, after an optional horizontal mirror.
        float det = t.a * t.d - t.b * t.c;
        bool mirrored = det < 0;
        // A mirrored transform is treated as a horizontal flip followed by a rotation, so the x
        // column is negated before its angle is taken. A vertical mirror (a = 1, d = -1) has a
        // negative determinant and becomes a flip plus a half turn.
        float angle = mirrored ? std::atan2(-t.b, -t.a) : std::atan2(t.b, t.a);
        // The column lengths are the scales along the quad's own axes, giving its size before
        // rotation. SDL turns the copy about the centre of dst, so dst is placed around the
        // transformed centre.
        float w = (q.x1 - q.x0) * std::hypot(t.a, t.b), h = (q.y1 - q.y0) * std::hypot(t.c, t.d);
        SDL_FPoint centre = toPoint(t, (q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2);
        command.kind = DrawCommand::Kind::CopyRotated;
        command.dst = snapped(SDL_FRect{centre.x - w / 2, centre.y - h / 2, w, h});
        command.angle = angle * kRadiansToDegrees;
        command.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        emit(std::move(command));
        return;
    }
    command.kind = DrawCommand::Kind::Triangles;
    command.blend = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    // Corners run from the top left through top right and bottom right to bottom left, with
    // texture coordinates from 0 to 1 whatever the texture's size.
    command.quad[0] = {toPoint(t, q.x0, q.y0), color, {0, 0}};
    command.quad[1] = {toPoint(t, q.x1, q.y0), color, {1, 0}};
    command.quad[2] = {toPoint(t, q.x1, q.y1), color, {1, 1}};
    command.quad[3] = {toPoint(t, q.x0, q.y1), color, {0, 1}};
    emit(std::move(command));
}

void Painter::drawImage(const ImageObject& image, const Affine& t, float alpha) {
    const auto& data = image.imageData();
    // A picture still to come takes its place and draws nothing until its bytes are decoded.
    if (!data || !data->surface || image.width() == 0 || image.height() == 0) return;
    Quad quad{0, 0, image.width(), image.height()};
    // Checked before the cache is asked, so a picture off the output does not request a texture.
    if (!onScreen(quad, t)) return;
    SDL_Texture* texture = textures_.get(data, data->surface);
    if (!texture) return;
    drawTexture(texture, data, quad, t, withAlpha(image.tint, alpha), data->opaque, image.additive);
}

// Draws the text's layers back to front through one lambda. The modulation is white, leaving the
// ink's colour to the raster, and carries the ink's alpha times the object's opacity.
void Painter::drawText(const TextObject& text, const Affine& t, float alpha) {
    auto draw = [&](Color ink, Vec2 offset) {
        SDL_Color color = withAlpha(Color{255, 255, 255, ink.a}, alpha);
        if (color.a == 0) return;
        auto raster = text.raster(ink, textScale_);
        if (!raster || !raster->surface) return;
        // The raster is measured in its own pixels, so dividing by its scale returns to local
        // units: 120 pixels at scale 2 cover 60 units. The text keeps its size while the raster
        // gets finer.
        float x0 = offset.x + raster->left / raster->scale, y0 = offset.y + raster->top / raster->scale;
        Quad quad{x0, y0, x0 + raster->surface->w / raster->scale, y0 + raster->surface->h / raster->scale};
        if (!onScreen(quad, t)) return;
        if (SDL_Texture* texture = textures_.get(raster, raster->surface))
            drawTexture(texture, raster, quad, t, color, false);
    };
    if (text.drawType() == DrawType::EmbossedText) {
        const auto& embossed = static_cast<const EmbossedText&>(text);
        // Shadow and highlight come first so the text's own colour ends up on top where they
        // overlap.
        draw(embossed.shadow, embossed.shadowOffset);
        draw(embossed.highlight, embossed.highlightOffset);
    }
    draw(text.color, {0, 0});
}

} // namespace eng::detail
