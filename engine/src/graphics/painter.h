#pragma once
// Draws a display tree into one SDL renderer: depth first, each object with its transform to
// pixels and its opacity multiplied down the tree.
//
// Pictures, texts and shapes are all drawn as textures. Upright ones are plain copies; turned
// ones are rotated copies on the software renderer (its triangle filler is several times slower)
// and textured triangles elsewhere, which also covers shear from unevenly scaled parents.
#include <SDL.h>

#include <memory>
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

// One drawing step as the painter hands it to SDL. A frame's steps are kept so that the next frame
// can tell which pixels changed (see damage.h).
struct DrawCommand {
    enum class Kind : uint8_t { Fill, Copy, CopyRotated, Triangles };
    Kind kind = Kind::Fill;
    SDL_Texture* texture = nullptr;
    std::shared_ptr<const void> owner;  // the picture or raster behind the texture, kept alive with it
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_Color color{};  // the fill colour, or the texture's colour and alpha modulation
    SDL_FRect dst{};    // Fill, Copy, CopyRotated
    double angle = 0;   // CopyRotated, degrees
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Vertex quad[4]{};  // Triangles
    // A plain copy at another size than its texture's: SDL samples it differently when it is cut
    // by a clip, so such a copy is only ever redrawn whole.
    bool scaled = false;
    bool clipped = false;
    SDL_Rect clip{};    // in force when clipped
    SDL_Rect bounds{};  // every pixel it may touch

    bool sameAs(const DrawCommand& other) const;
};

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
    // While a list is set, draw() appends its steps there instead of drawing them.
    void record(std::vector<DrawCommand>* list) { record_ = list; }
    // Adds the step that fills the whole output with a colour (the clear) to the recorded list.
    void recordClear(Color color);
    // Draws a recorded step, cut to `area` (pixels).
    void replay(const DrawCommand& command, const SDL_Rect& area);
    // Lifts the clip left by replay().
    void endReplay();
    TextureCache& textures() { return textures_; }
    void abandonTextures() { textures_.abandon(); }

private:
    struct Quad {
        float x0, y0, x1, y1;  // local rectangle the whole texture is stretched over
    };
    void drawShape(const Shape& shape, const Affine& t, float alpha);
    void drawImage(const ImageObject& image, const Affine& t, float alpha);
    void drawText(const TextObject& text, const Affine& t, float alpha);
    void drawTexture(SDL_Texture* texture, const std::shared_ptr<const void>& owner, const Quad& quad,
                     const Affine& t, SDL_Color color, bool opaque, bool additive = false);
    // Draws the step now, or records it.
    void emit(DrawCommand&& command);
    void issue(const DrawCommand& command);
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
    std::vector<DrawCommand>* record_ = nullptr;
    std::optional<SDL_Rect> replayClip_;  // the clip replay() last set
};

} // namespace eng::detail
