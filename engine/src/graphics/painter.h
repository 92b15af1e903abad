#pragma once
// Draws a display tree into one SDL renderer: depth first, each object with its transform to
// pixels and its opacity multiplied down the tree.
#include <SDL.h>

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
    explicit Painter(SDL_Renderer* renderer) : renderer_(renderer), textures_(renderer) {}

    // Draws `object` and its children; `parentToPixels` maps the parent's space to pixels.
    // `asCaptured` draws the object itself even when it is hidden or transparent (its children's
    // visibility and opacity still count): capturing an object alone.
    void draw(const DisplayObject& object, const Affine& parentToPixels, float parentAlpha, bool asCaptured = false);
    void endFrame() { textures_.endFrame(); }
    TextureCache& textures() { return textures_; }

private:
    void drawShape(const Shape& shape, const Affine& t, float alpha);
    void drawImage(const ImageObject& image, const Affine& t, float alpha);
    void drawText(const TextObject& text, const Affine& t, float alpha);
    // A textured rectangle (x0,y0)-(x1,y1) in local units, the whole texture stretched over it.
    void drawQuad(SDL_Texture* texture, float x0, float y0, float x1, float y1, const Affine& t, SDL_Color color);
    void fillPolygon(const std::vector<Vec2>& outline, const Affine& t, SDL_Color color);
    void fillRing(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Affine& t, SDL_Color color);

    SDL_Renderer* renderer_;
    TextureCache textures_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Vec2> outer_, inner_;
};

} // namespace eng::detail
