#include "eng/scroll_view.h"

#include <algorithm>
#include <cmath>

namespace eng {

std::shared_ptr<ScrollView> ScrollView::create(const ScrollViewOptions& options) {
    auto view = std::make_shared<ScrollView>();
    view->x = options.left;
    view->y = options.top;
    view->width_ = options.width;
    view->height_ = options.height;
    view->scrollHeight_ = options.scrollHeight;
    view->clip = Bounds{0, 0, options.width, options.height};
    // The background takes the touches that fall between the content's objects.
    auto background = RectShape::create(0, 0, options.width, options.height);
    background->fill = options.backgroundColor;
    background->isVisible = !options.hideBackground;
    background->isHitTestable = true;
    view->insert(background);
    view->content_ = Group::create();
    view->insert(view->content_);
    std::weak_ptr<DisplayObject> weak = view;
    input().addTouchListener(view, [weak](const TouchEvent& e) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        return self && self->onTouch(e);
    });
    return view;
}

float ScrollView::scrollHeight() const {
    if (scrollHeight_ > 0) return scrollHeight_;
    Bounds b = content_->localBox();
    return b.empty() ? 0 : b.yMax;
}

void ScrollView::scrollTo(float y) {
    float lowest = std::min(0.0f, height_ - scrollHeight());
    content_->y = std::clamp(y, lowest, 0.0f);
}

bool ScrollView::onTouch(const TouchEvent& e) {
    switch (e.phase) {
    case TouchPhase::Began:
        dragging_ = false;
        return false;  // the objects under the finger may still want the touch
    case TouchPhase::Moved:
        // The touch may have begun on a content object that kept its began phase to itself.
        if (!dragging_ && std::fabs(e.y - e.yStart) > input().tapSlop) {
            dragging_ = true;
            dragStartY_ = e.yStart;  // the content follows the finger from where it came down
            contentStartY_ = content_->y;
            input().setFocus(shared_from_this(), e.id);
        }
        if (dragging_) scrollTo(contentStartY_ + (e.y - dragStartY_));
        return dragging_;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
        bool wasDragging = dragging_;
        dragging_ = false;
        return wasDragging;  // the focus ends with the touch
    }
    }
    return false;
}

void ScrollView::describe(Json& out) const {
    out["scrollY"] = content_->y;
    out["scrollHeight"] = scrollHeight();
}

} // namespace eng
