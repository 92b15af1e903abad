#pragma once
// Touch buttons. Both kinds darken at once when pressed, restore by themselves 230 ms later, and
// the delayed restore never fails when the screen that owned the button is already gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "eng/display_object.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/json.h"
#include "eng/shapes.h"
#include "eng/storage.h"
#include "eng/text_layout.h"
#include "eng/text_object.h"

namespace btn {

// {left, top, width, height}
struct Area {
    float left = 0, top = 0, width = 0, height = 0;
};

struct PushImageOptions {
    std::string image;  // required
    eng::Folder dir = eng::Folder::Resource;
    float x = 0, y = 0;
    std::optional<std::array<float, 2>> imageScale;
    int horizontal = 0;  // 1 mirrors the picture (not the caption or the touch area)
    std::optional<float> focusX, focusY;  // centre of the picture, axis by axis
    std::optional<std::string> str;
    eng::FontFace font = eng::FontFace::Regular;
    float fontSize = 25;
    std::optional<float> strX, strY;
    eng::Json fontColor;  // the platform's default (white) when not given
    std::optional<Area> fillter, filter;  // fillter wins when both are given
    std::function<void()> action;
    std::shared_ptr<eng::Group> group;
};

struct RectOptions {
    std::string str = "ボタン１";
    eng::FontFace font = eng::FontFace::Regular;
    float fontSize = 18;
    eng::Json fontColor = 0;
    // {x, y} or {x, y, width, height}
    std::optional<std::vector<float>> strLine;
    std::optional<std::string> strPoint;
    std::optional<float> width, height;
    float rounded = 0;
    eng::Json color;            // fill, white when not given
    eng::Json pushedColor;      // fill while pressed
    eng::Json pushedFontColor;  // caption while pressed (only with pushedColor), white when not given
    eng::Json colorStroke;      // outline; missing components 145, 208, 95, 255
    eng::Json edgeColor;        // outline and a 3-unit lip under the bottom edge
    bool edge = true;           // false: no lip for edgeColor
    eng::Json shadowColor;      // a lip of its own
    std::optional<Area> filter; // a separate invisible touch area
    std::function<void(const eng::TapEvent&)> action;
    float x = 0, y = 0;
    std::shared_ptr<eng::Group> group;
};

// A group holding the picture, the caption and an invisible touch rectangle; its origin stays at
// its top-left. Named parts: "picture", "caption", "touchArea".
std::shared_ptr<eng::Group> newPushImage(const PushImageOptions& options);
// A group holding the lips, the rounded rectangle ("rect") and the caption ("caption"), placed at
// (x, y) and then anchored at its centre.
std::shared_ptr<eng::Group> newRect(const RectOptions& options = {});

// A colour from a grey level or {r, g, b[, a]} (0-255), or the fallback.
eng::Color toColor(const eng::Json& value, eng::Color fallback);
// The pressed look of a fill: each given component times 0.8, rounded down.
eng::Color pressedColor(const eng::Json& color);

inline constexpr int64_t kRestoreDelay = 230;
inline constexpr uint8_t kPressedTint = 180;

} // namespace btn
