#pragma once
// Draws the display tree with SDL_Renderer, into a letterboxed window or an offscreen surface.
// Content space is 640 units wide; the visible height (actualContentHeight) is 1136 or more,
// so a taller screen shows more height and never a distorted picture.
#include <filesystem>
#include <string>

#include "eng/display_object.h"

namespace eng {

class Renderer {
public:
    static Renderer& instance();

    // A resizable window whose starting size fits the screen.
    bool openWindow(const std::string& title, float contentWidth = 640, float contentHeight = 1136);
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

    // Draws one frame of the tree (and presents it in a window).
    void render(const Group& root);
    // The last rendered frame as PNG.
    bool saveScreenshot(const std::filesystem::path& png);
    // Draws one object (and its children) alone into a JPEG file of its content bounds' size.
    bool captureToJpeg(const DisplayObject& object, const std::filesystem::path& jpg, int quality = 90);

    // Window pixel position to content units (mouse and touch input).
    Vec2 windowToContent(float px, float py) const;
    // The window changed size: recompute the letterbox.
    void handleResize();
};

inline Renderer& renderer() { return Renderer::instance(); }

} // namespace eng
