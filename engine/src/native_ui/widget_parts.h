#pragma once
// Building blocks the engine's own dialogs and widgets are drawn with.
#include <functional>
#include <memory>
#include <string>

#include "eng/display_object.h"

namespace eng::widget {

enum class Align { Left, Center };

// A line (or wrapped block) of text whose top-left corner (or top centre) sits at (x, y).
std::shared_ptr<DisplayObject> label(const std::string& text, float x, float y, float size, Color color,
                                     bool bold = false, float wrapWidth = 0, Align align = Align::Left);
std::shared_ptr<DisplayObject> panel(float x, float y, float w, float h, Color fill, float radius);
// A full-screen backdrop that takes every touch and tap, so nothing below reacts.
std::shared_ptr<DisplayObject> modalBackdrop(Color fill);
// A pressable rectangle with a centred caption; action runs on a tap.
std::shared_ptr<Group> button(const std::string& caption, float x, float y, float w, float h,
                              std::function<void()> action);
// The content area (640 x 1136 by default) the dialogs centre themselves on.
float contentWidth();
float contentHeight();

} // namespace eng::widget
