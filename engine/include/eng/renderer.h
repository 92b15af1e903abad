#pragma once
// Draws the display tree with SDL_Renderer, into a letterboxed window or an offscreen surface.
// Content space is 640 units wide; the visible height (actualContentHeight) is 1136 or more,
// so a taller screen shows more height and never a distorted picture.
//
// Set-up: openWindow initialises SDL's video subsystem itself (SDL_InitSubSystem, counted, so the
// frame loop may initialise it as well) and close() releases it again. openOffscreen needs no
// video driver at all: it draws with SDL's software renderer into a surface, so headless runs
// work without a display. Fonts (SDL2_ttf) start on their own the first time a text is measured.
//
// Letterbox: the whole content area stays visible at one uniform scale; the bands on a screen of
// another shape are part of the screen (screenOriginX/Y say where it begins, negative in a band).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "eng/display_object.h"

struct SDL_Window;

namespace eng {

class Renderer {
public:
    static Renderer& instance();

    // A resizable window whose starting size fits the screen.
    // pixelWidth/pixelHeight: the window's size; 0 picks one that fits the desktop.
    bool openWindow(const std::string& title, float contentWidth = 640, float contentHeight = 1136, int pixelWidth = 0,
                    int pixelHeight = 0);
    // An offscreen software surface of the given pixel size (headless mode).
    bool openOffscreen(int pixelWidth = 640, int pixelHeight = 1136, float contentWidth = 640,
                       float contentHeight = 1136);
    void close();
    bool isOpen() const;
    bool isHeadless() const;

    float contentWidth() const;         // 640
    float contentHeight() const;        // 1136
    float actualContentHeight() const;  // the whole screen's height in content units
    float actualContentWidth() const;
    // Content coordinates of the screen's top-left corner (negative inside letterbox bands).
    float screenOriginX() const;
    float screenOriginY() const;
    // Pixels per content unit.
    float contentScale() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // Draws one frame of the tree (and presents it in a window).
    void render(const Group& root);
    // The last rendered frame as PNG.
    bool saveScreenshot(const std::filesystem::path& png);
    // Draws one object (and its children) alone into a JPEG file of its content bounds' size.
    // The object is drawn as if shown and opaque, whatever its own and its ancestors' visibility
    // and opacity (its children's still count), so a group captured while it is still fading in
    // comes out as it will look. Black behind transparent parts.
    // `within` (content units) crops the picture to what of the object lies inside it, such as the
    // screen, so a background that runs on below the screen adds no empty band.
    bool captureToJpeg(const DisplayObject& object, const std::filesystem::path& jpg, int quality = 90,
                       std::optional<Bounds> within = std::nullopt);

    // A pixel of the last rendered frame (pixel coordinates); nothing outside the frame.
    std::optional<Color> pixelAt(int px, int py) const;
    // The pixel under a content point.
    std::optional<Color> pixelAtContent(float cx, float cy) const;

    // Window pixel position to content units (mouse and touch input).
    Vec2 windowToContent(float px, float py) const;
    // The window changed size: recompute the letterbox.
    void handleResize();

    // Colour of the letterbox bands and of everything nothing is drawn on.
    void setClearColor(Color color);
    SDL_Window* window() const;
    uint32_t windowId() const;

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

private:
    Renderer();
    ~Renderer();
    struct State;
    std::unique_ptr<State> state_;
};

inline Renderer& renderer() { return Renderer::instance(); }

} // namespace eng
