#pragma once
// Fitting the content area into a screen of any shape at one uniform scale.

namespace eng::detail {

struct Letterbox {
    float scale = 1;              // pixels per content unit
    float originX = 0, originY = 0;  // content coordinates of the screen's top-left pixel
    float actualWidth = 0, actualHeight = 0;  // the whole screen in content units
};

inline Letterbox fitLetterbox(int pixelWidth, int pixelHeight, float contentWidth, float contentHeight) {
    Letterbox box;
    if (pixelWidth <= 0 || pixelHeight <= 0 || contentWidth <= 0 || contentHeight <= 0) {
        box.actualWidth = contentWidth;
        box.actualHeight = contentHeight;
        return box;
    }
    float sx = pixelWidth / contentWidth, sy = pixelHeight / contentHeight;
    box.scale = sx < sy ? sx : sy;
    box.actualWidth = pixelWidth / box.scale;
    box.actualHeight = pixelHeight / box.scale;
    // A wider screen gets even bands left and right. A taller one shows more height below the content's
    // top, which stays at the screen's top: layouts place from the top and anchor their footers to the
    // actual content height, so a tall phone shows more of the background, never a bar.
    box.originX = -(box.actualWidth - contentWidth) / 2;
    box.originY = 0;
    return box;
}

} // namespace eng::detail
