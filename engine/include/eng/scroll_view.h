#pragma once
// A vertical scroll view: a rectangle whose content group moves up and down under a dragging finger,
// kept within its bounds. Taps on the content still reach their objects; a touch that moves further
// than the tap distance becomes a drag and belongs to the scroll view until it ends.
// The content is clipped to the rectangle, for drawing and for touches.
#include <memory>

#include "eng/display_object.h"
#include "eng/input.h"

namespace eng {

struct ScrollViewOptions {
    float left = 0, top = 0, width = 640, height = 1136;
    float scrollHeight = 0;  // height of the scrollable content; 0: the content's own height
    bool hideBackground = false;
    Color backgroundColor{255, 255, 255, 255};
};

class ScrollView : public Group {
public:
    static std::shared_ptr<ScrollView> create(const ScrollViewOptions& options);
    std::string kind() const override { return "scrollView"; }
    Bounds localBox() const override { return {0, 0, width_, height_}; }
    float width() const override { return width_; }
    float height() const override { return height_; }

    // Put the scrolling objects here.
    const std::shared_ptr<Group>& content() const { return content_; }
    void setScrollHeight(float height) { scrollHeight_ = height; }
    float scrollHeight() const;
    // The content's offset: 0 at the top, negative when scrolled down.
    float scrollY() const { return content_->y; }
    void scrollTo(float y);  // clamped to the bounds
    void describe(Json& out) const override;

private:
    bool onTouch(const TouchEvent& e);
    float width_ = 0, height_ = 0, scrollHeight_ = 0;
    std::shared_ptr<Group> content_;
    bool dragging_ = false;
    float dragStartY_ = 0, contentStartY_ = 0;
};

} // namespace eng
