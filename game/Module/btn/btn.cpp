/*
 * Builds two kinds of tappable buttons, one around a picture and one around a rounded rectangle,
 * out of ordinary display objects collected in a group. Each builder first fixes colours and
 * sizes, then inserts its parts, and then attaches a touch listener for the pressed look; the
 * caller's action hangs on a separate tap listener. The listeners and the delayed restore hold the
 * button's parts only through weak pointers and lock them on each call, so a pending timer does
 * not keep a closed screen's objects alive. Colours arrive as loose JSON and pass through one
 * converter that fills gaps with defaults.
 */
#include "Module/btn/btn.h"

#include <cmath>

#include "Module/display/display.h"
#include "Module/library/reader.h"
#include "Module/print/print.h"
#include "eng/timers.h"

namespace btn {

namespace {
// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined: 300
// gives 255, -5 gives 0, and 127.9 is cut to 127. Anything that is not a number gives the
// fallback.
uint8_t channel(const eng::Json& v, uint8_t fallback) {
    auto number = numberOf(v);
    if (!number) return fallback;
    return static_cast<uint8_t>(std::clamp(*number, 0.0, 255.0));
}
} // namespace

// The array length decides the meaning: one entry is a grey, two are grey and alpha, three or more
// are r, g, b and an optional alpha. So {128, 64} becomes (128, 128, 128, 64). A component that is
// not a number counts as 0, or as 255 for alpha, while an empty array or another type gives the
// whole fallback.
eng::Color toColor(const eng::Json& value, eng::Color fallback) {
    if (numberOf(value)) {
        uint8_t grey = channel(value, 0);
        return {grey, grey, grey, 255};
    }
    if (!value.is_array() || value.empty()) return fallback;
    if (value.size() < 3) {
        uint8_t grey = channel(value[0], 0);
        return {grey, grey, grey, value.size() > 1 ? channel(value[1], 255) : uint8_t(255)};
    }
    return {channel(value[0], 0), channel(value[1], 0), channel(value[2], 0),
            value.size() > 3 ? channel(value[3], 255) : uint8_t(255)};
}

// Alpha is scaled only when the colour names one, so {100, 50, 33} gives (80, 40, 26, 255) but
// {100, 50, 33, 200} gives alpha 160. With no colour at all the result is white times 0.8 in all
// four components, so the pressed button also turns slightly transparent.
eng::Color pressedColor(const eng::Json& color) {
    if (color.is_null()) return {204, 204, 204, 204};
    auto scaled = [](uint8_t c) { return static_cast<uint8_t>(std::floor(c * 0.8)); };
    eng::Color base = toColor(color, {255, 255, 255, 255});
    bool givesAlpha = color.is_array() && (color.size() > 3 || color.size() == 2);
    return {scaled(base.r), scaled(base.g), scaled(base.b), givesAlpha ? scaled(base.a) : uint8_t(255)};
}

// The group itself is not moved: x and y go to the picture inside it, and the caption and touch
// area are placed in the same coordinates. A caller that later moves the group shifts all the
// parts together.
std::shared_ptr<eng::Group> newPushImage(const PushImageOptions& o) {
    auto group = eng::Group::create();
    auto object = newImage(group, o.image, o.dir, o.x, o.y);
    object->name = "picture";
    object->alpha = 1;
    std::weak_ptr<eng::DisplayObject> picture = object;

    // The unscaled picture's box, for the caption and the default touch area.
    const float w = object->width(), h = object->height();
    // The scale is applied after w and h were read, so the default touch area and the caption
    // position do not depend on it.
    if (o.imageScale) {
        object->xScale = (*o.imageScale)[0];
        object->yScale = (*o.imageScale)[1];
    }
    // An axis without a focus value keeps the picture where it was: with x = 10 and a width of
    // 100, the centre anchor goes to 60.
    if (o.focusX || o.focusY || o.horizontal == 1) {
        // Centre-anchored so mirroring and the focus point turn about the picture's middle.
        float left = object->x, top = object->y;
        object->setAnchor(0.5f, 0.5f);
        object->x = o.focusX.value_or(left + w * 0.5f);
        object->y = o.focusY.value_or(top + h * 0.5f);
        // Negating the current scale keeps the size from imageScale: 2 becomes -2.
        if (o.horizontal == 1) object->xScale = -object->xScale;
    }
    // Computed even when the picture keeps its own anchor, since the caption and the default touch
    // area need a centre in both cases.
    const float centreX = o.focusX.value_or(o.x + w * 0.5f), centreY = o.focusY.value_or(o.y + h * 0.5f);

    if (o.str) {
        eng::TextStyle style;
        style.font = o.font;
        style.size = o.fontSize;
        auto caption = eng::TextObject::create(*o.str, 0, 0, style, toColor(o.fontColor, {255, 255, 255, 255}));
        caption->name = "caption";
        caption->setAnchor(0.5f, 0.5f);
        caption->x = o.strX.value_or(centreX);
        caption->y = o.strY.value_or(centreY);
        group->insert(caption);
    }

    // The default area reaches 10 units beyond the picture on every side: a 100 x 40 picture
    // centred on (60, 30) gets {0, 0, 120, 60}. An area given by the caller is used as it stands,
    // without the margin.
    Area area = o.fillter ? *o.fillter
                : o.filter ? *o.filter
                           : Area{centreX - w * 0.5f - 10, centreY - h * 0.5f - 10, w + 20, h + 20};
    auto touchArea = eng::RectShape::create(area.left, area.top, area.width, area.height);
    touchArea->name = "touchArea";
    touchArea->isVisible = false;
    // The rectangle is not drawn, so it has to be marked as hit-testable to go on receiving
    // touches.
    touchArea->isHitTestable = true;
    group->insert(touchArea);

    auto tint = [](const std::shared_ptr<eng::DisplayObject>& target, uint8_t grey) {
        target->setFillColor({grey, grey, grey, 255});
    };
    // Only the start of a touch changes the tint. Lifting the finger does nothing here; the timer
    // or the tap listener brings the picture back.
    eng::input().addTouchListener(touchArea, [picture, tint](const eng::TouchEvent& e) {
        if (e.phase != eng::TouchPhase::Began) return true;
        if (auto p = picture.lock()) tint(p, kPressedTint);
        eng::timers().performWithDelay(kRestoreDelay, [picture, tint](const eng::TimerEvent&) {
            // The screen may have closed meanwhile: then the picture is simply gone.
            auto p = picture.lock();
            if (!p) return;
            if (p->isRemoved()) {
                p->removeSelf();
                return;
            }
            tint(p, 255);
        });
        return true;
    });
    auto action = o.action;
    // The tint is cleared before the action runs, so an action that closes or rebuilds the screen
    // does not find the picture still dark.
    eng::input().addTapListener(touchArea, [picture, tint, action](const eng::TapEvent&) {
        if (auto p = picture.lock()) tint(p, 255);
        if (action) action();
        return false;  // the caller's own listener on the group still gets the tap
    });
    if (o.group) o.group->insert(group);
    return group;
}

// Everything is laid out from the group's own (0, 0), and the group is moved to its place only at
// the end. The filter area and strLine are therefore relative to the button, not to the screen.
std::shared_ptr<eng::Group> newRect(const RectOptions& o) {
    auto group = eng::Group::create();
    eng::TextStyle style;
    style.font = o.font;
    style.size = o.fontSize;
    // Wrapping needs all four numbers of strLine, though only the third, the width, is used. It
    // must be in the style before the caption is created, because the button's default size is
    // measured from the finished caption.
    const bool boxed = o.strLine && o.strLine->size() >= 4;
    if (boxed) style.wrapWidth = (*o.strLine)[2];
    const eng::Color fontColor = toColor(o.fontColor, {0, 0, 0, 255});
    auto caption = eng::TextObject::create(o.str, 0, 0, style, fontColor);
    caption->name = "caption";

    // A caption measuring 80 x 20 gives a button of 100 x 40. Each dimension falls back
    // separately.
    const float width = o.width.value_or(caption->width() + 20);
    const float height = o.height.value_or(caption->height() + 20);

    // A lip has the same top as the button but is 3 units taller, so only its lower rim shows once
    // the rectangle is inserted over it. Lips must therefore go into the group before the
    // rectangle.
    auto lip = [&](const eng::Json& color) {
        auto r = eng::RoundedRect::create(0, 0, width, height + 3, o.rounded);
        r->fill = toColor(color, {0, 0, 0, 255});
        group->insert(r);
    };
    // With both colours given, the shadow lip is inserted second and lies over the edge lip, which
    // has the same size.
    if (!o.edgeColor.is_null() && o.edge) lip(o.edgeColor);
    if (!o.shadowColor.is_null()) lip(o.shadowColor);

    const eng::Color fill = toColor(o.color, {255, 255, 255, 255});
    auto rect = eng::RoundedRect::create(0, 0, width, height, o.rounded);
    rect->name = "rect";
    rect->fill = fill;
    if (!o.colorStroke.is_null()) {
        const eng::Json& s = o.colorStroke;
        // Missing components are filled one by one, so {10, 20} becomes (10, 20, 95, 255) and not
        // grey with alpha as in toColor. Only a plain number is read as a grey.
        auto at = [&](size_t i, uint8_t d) { return s.is_array() && s.size() > i ? channel(s[i], d) : d; };
        rect->stroke = s.is_number() ? toColor(s, {}) : eng::Color{at(0, 145), at(1, 208), at(2, 95), at(3, 255)};
        rect->strokeWidth = 1.5f;
    }
    // Runs after colorStroke and replaces its outline when both are given.
    if (!o.edgeColor.is_null()) {
        rect->stroke = toColor(o.edgeColor, {0, 0, 0, 255});
        rect->strokeWidth = 1.5f;
    }
    group->insert(rect);

    caption->setAnchor(0.5f, 0.5f);
    // The caption is anchored at its middle, so the strLine point is the centre of the text and
    // not its corner. A strPoint of "center" then overrides x alone and leaves y as it was.
    caption->x = o.strLine && o.strLine->size() >= 2 ? (*o.strLine)[0] : width * 0.5f;
    caption->y = o.strLine && o.strLine->size() >= 2 ? (*o.strLine)[1] : height * 0.5f;
    if (o.strPoint && *o.strPoint == "center") caption->x = width * 0.5f;
    group->insert(caption);

    // Both listeners go to one target: the separate area if there is a filter, otherwise the
    // rectangle itself.
    std::shared_ptr<eng::DisplayObject> touchTarget = rect;
    if (o.filter) {
        auto area = eng::RectShape::create(o.filter->left, o.filter->top, o.filter->width, o.filter->height);
        area->name = "touchArea";
        area->isVisible = false;
        area->isHitTestable = true;
        group->insert(area);
        touchTarget = area;
    }

    std::weak_ptr<eng::RoundedRect> weakRect = rect;
    std::weak_ptr<eng::TextObject> weakCaption = caption;
    const bool hasPushed = !o.pushedColor.is_null();
    const bool hasColor = !o.color.is_null();
    // An unreadable pushedColor falls back to the normal fill, so the press then shows no change
    // of fill.
    const eng::Color pushed = hasPushed ? toColor(o.pushedColor, fill) : pressedColor(o.color);
    const eng::Color pushedFont = toColor(o.pushedFontColor, {255, 255, 255, 255});
    // Captures finished colours rather than the options, and sets fixed values, so running it
    // twice for one press, from the touch listener and from the timer, gives the same result. The
    // caption is put back only with a pushedColor, since only then was it changed.
    auto restore = [weakRect, weakCaption, fill, fontColor, hasPushed] {
        auto r = weakRect.lock();
        if (!r || r->isRemoved()) {
            ksprint("btn: the button was removed before its restore");
            if (r) r->removeSelf();
            return;
        }
        r->fill = fill;
        if (hasPushed)
            if (auto c = weakCaption.lock()) c->color = fontColor;
    };
    eng::input().addTouchListener(touchTarget, [=](const eng::TouchEvent& e) {
        auto r = weakRect.lock();
        if (!r) return true;
        // With a pushedColor, any later phase restores both fill and caption at once; with only a
        // color, it restores the fill. With neither, the timer alone does it, as it also does when
        // no later phase reaches this target.
        if (e.phase == eng::TouchPhase::Began) {
            r->fill = pushed;
            if (hasPushed)
                if (auto c = weakCaption.lock()) c->color = pushedFont;
            eng::timers().performWithDelay(kRestoreDelay, [restore](const eng::TimerEvent&) { restore(); });
        } else if (hasPushed) {
            restore();
        } else if (hasColor) {
            r->fill = fill;
        }
        return true;
    });
    // The tap listener exists only when there is an action. It returns false, so the tap is not
    // claimed here.
    if (o.action) {
        auto action = o.action;
        eng::input().addTapListener(touchTarget, [action](const eng::TapEvent& e) {
            action(e);
            return false;
        });
    }

    // The reference point is set last, after every part is inserted and x and y are assigned.
    // Setting it earlier would apply x and y to a group already anchored at its centre.
    group->x = o.x;
    group->y = o.y;
    if (o.group) o.group->insert(group);
    group->setReferencePoint(0.5f, 0.5f);
    return group;
}

} // namespace btn
