/*
 * Builds the small pieces the engine's dialogs are made of: text, panels, a backdrop and buttons.
 * Each function returns a finished object with its listeners attached, and the caller inserts it
 * where it belongs. Positions are in content units, whose extent comes from the app's
 * configuration.
 */
#include "native_ui/widget_parts.h"

#include "eng/app.h"
#include "eng/input.h"
#include "eng/shapes.h"
#include "eng/text_object.h"

namespace eng::widget {

float contentWidth() { return app().config().contentWidth; }
float contentHeight() { return app().config().contentHeight; }

std::shared_ptr<DisplayObject> label(const std::string& text, float x, float y, float size, Color color,
                                     bool bold, float wrapWidth, Align align) {
    TextStyle style;
    style.font = bold ? FontFace::Bold : FontFace::Regular;
    style.size = size;
    style.wrapWidth = wrapWidth;
    style.align = align == Align::Center ? TextAlign::Center : TextAlign::Left;
    auto t = TextObject::create(text, x, y, style, color);
    t->name = text;
    // A centred label hangs from its top centre.
    if (align == Align::Center) t->setAnchor(0.5f, 0.0f);
    return t;
}

std::shared_ptr<DisplayObject> panel(float x, float y, float w, float h, Color fill, float radius) {
    auto rect = RoundedRect::create(x, y, w, h, radius);
    rect->fill = fill;
    return rect;
}

std::shared_ptr<DisplayObject> modalBackdrop(Color fill) {
    float w = contentWidth(), h = contentHeight();
    // Wide margins cover the letterbox bands of any window shape.
    auto rect = RectShape::create(-w, -h, w * 3, h * 3);
    rect->fill = fill;
    rect->isHitTestable = true;
    // Returning true marks the event as handled; touches and taps are separate events, so each
    // needs its own listener.
    input().addTouchListener(rect, [](const TouchEvent&) { return true; });
    input().addTapListener(rect, [](const TapEvent&) { return true; });
    return rect;
}

std::shared_ptr<Group> button(const std::string& caption, float x, float y, float w, float h,
                              std::function<void()> action) {
    auto group = Group::create();
    group->x = x;
    group->y = y;
    group->name = "button:" + caption;
    auto face = RectShape::create(0, 0, w, h);
    face->fill = Color{245, 245, 248, 255};
    face->stroke = Color{200, 200, 205, 255};
    face->strokeWidth = 1;
    group->insert(face);
    // The label hangs from its top, so it starts 16 above the middle, about half its size of 30.
    group->insert(label(caption, w / 2, h / 2 - 16, 30, Color{0, 122, 255, 255}, false, w - 10, Align::Center));
    // Held weakly, so the listener does not keep its own face alive.
    std::weak_ptr<RectShape> weakFace = face;
    input().addTouchListener(face, [weakFace](const TouchEvent& e) {
        if (auto f = weakFace.lock())
            f->fill = e.phase == TouchPhase::Began ? Color{220, 220, 226, 255} : Color{245, 245, 248, 255};
        return true;
    });
    input().addTapListener(face, [action = std::move(action)](const TapEvent&) {
        // An empty action is allowed: the tap is still taken, but nothing runs.
        if (action) action();
        return true;
    });
    return group;
}

} // namespace eng::widget
