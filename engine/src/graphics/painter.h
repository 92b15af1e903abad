#pragma once
// Draws a display tree into one SDL renderer: depth first, each object with its transform to
// pixels and its opacity multiplied down the tree.
//
// Pictures, texts and shapes are all drawn as textures. Upright ones are plain copies; turned
// ones are rotated copies on the software renderer (its triangle filler is several times slower)
// and textured triangles elsewhere, which also covers shear from unevenly scaled parents.
#include <SDL.h>

#include <optional>
#include <vector>

#include "eng/display_object.h"
#include "graphics/texture_cache.h"

namespace eng {
class ImageObject;
class TextObject;
class Shape;
}

namespace eng::detail {

class Painter {
public:
    explicit Painter(SDL_Renderer* renderer);

    // Draws `object` and its children; `parentToPixels` maps the parent's space to pixels.
    // `asCaptured` draws the object itself even when it is hidden or transparent (its children's
    // visibility and opacity still count): capturing an object alone.
    void draw(const DisplayObject& object, const Affine& parentToPixels, float parentAlpha, bool asCaptured = false);
    // Call before drawing a frame into the renderer's whole output; `textScale` is the screen's
    // pixels per content unit, at which texts are rendered so they stay sharp.
    void beginFrame(float textScale = 1);
    // True when the first thing drawn for `root` is an opaque picture or rectangle covering the
    // whole output, so clearing the output first would be wasted.
    bool bottomCoversOutput(const DisplayObject& root, const Affine& parentToPixels) const;
    void endFrame() { textures_.endFrame(); }
    TextureCache& textures() { return textures_; }
    void abandonTextures() { textures_.abandon(); }

private:
    struct Quad {
        float x0, y0, x1, y1;  // local rectangle the whole texture is stretched over
    };
    void drawShape(const Shape& shape, const Affine& t, float alpha);
    void drawImage(const ImageObject& image, const Affine& t, float alpha);
    void drawText(const TextObject& text, const Affine& t, float alpha);
    void drawTexture(SDL_Texture* texture, const Quad& quad, const Affine& t, SDL_Color color, bool opaque);
    void fillRect(const Quad& quad, const Affine& t, SDL_Color color);
    // False when the quad lies wholly outside the output.
    bool onScreen(const Quad& quad, const Affine& t) const;

    void drawChildren(const Group& group, const Affine& t, float alpha);

    SDL_Renderer* renderer_;
    TextureCache textures_;
    std::optional<SDL_Rect> clip_;  // the clipping in force, in pixels
    bool software_ = false;
    int outputWidth_ = 0, outputHeight_ = 0;
    float textScale_ = 1;
};

} // namespace eng::detail
