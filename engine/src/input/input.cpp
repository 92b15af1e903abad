/*
 * Routes touches and taps to the listeners stored on display objects. Queued touches are replayed
 * in order through touch(), which keeps a record of each finger until it ends or is cancelled. A
 * finger with a focused object sends its events straight there; otherwise an event walks the hit
 * objects and their ancestors until a listener returns true. A finger that ends without having
 * strayed from its start also goes out as a tap, after the touch itself.
 */
#include "eng/input.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "eng/clock.h"

namespace eng {

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

Input& Input::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Input* input = new Input;
    return *input;
}

ListenerHandle Input::addTouchListener(const std::shared_ptr<DisplayObject>& object, TouchListener listener) {
    // Without an object or a listener nothing is added and the caller gets a default handle.
    if (!object || !listener) return {};
    auto slot = std::make_shared<DisplayObject::ListenerSlot>();
    slot->id = nextListenerId_++;
    slot->touch = std::move(listener);
    object->listenerSlots().push_back(slot);
    return ListenerHandle{slot->id};
}

ListenerHandle Input::addTapListener(const std::shared_ptr<DisplayObject>& object, TapListener listener) {
    if (!object || !listener) return {};
    auto slot = std::make_shared<DisplayObject::ListenerSlot>();
    slot->id = nextListenerId_++;
    slot->tap = std::move(listener);
    object->listenerSlots().push_back(slot);
    return ListenerHandle{slot->id};
}

void Input::removeListener(const std::shared_ptr<DisplayObject>& object, ListenerHandle handle) {
    if (!object) return;
    std::erase_if(object->listenerSlots(), [&](const auto& slot) { return slot->id == handle.id; });
}

void Input::removeAllListeners(const std::shared_ptr<DisplayObject>& object) {
    if (object) object->listenerSlots().clear();
}

// Points into fingers_, so the result may go stale once a finger is added or erased; touch() looks
// its finger up again after the listeners have run.
Input::Finger* Input::finger(int64_t id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void Input::setFocus(const std::shared_ptr<DisplayObject>& object, int64_t touchId) {
    Finger* f = finger(touchId);
    if (!f) {
        // A finger not on record yet gets an entry that cannot tap. A later Began replaces the
        // whole entry, focus included.
        fingers_.push_back(Finger{touchId, 0, 0, false, {}});
        f = &fingers_.back();
    }
    f->focus = object;
}

void Input::clearFocus(int64_t touchId) {
    if (Finger* f = finger(touchId)) f->focus.reset();
}

std::shared_ptr<DisplayObject> Input::focus(int64_t touchId) const {
    for (const Finger& f : fingers_)
        if (f.id == touchId) {
            auto object = f.focus.lock();
            // A focused object that was freed or removed counts as no focus, and touch() goes back
            // to hit testing.
            if (object && !object->isRemoved()) return object;
        }
    return nullptr;
}

namespace {
// False once an earlier listener has taken the object (or one of its ancestors) off the stage.
bool onStage(const std::shared_ptr<DisplayObject>& object) {
    std::shared_ptr<DisplayObject> o = object;
    while (auto p = o->parent()) o = p;
    return o == stage();
}

// An invisible or fully transparent object takes part only when it is marked hit-testable. For a
// group the answer covers its whole subtree.
bool takesPart(const DisplayObject& object) {
    return object.isHitTestable || (object.isVisible && object.alpha > 0);
}

void collectHits(const std::shared_ptr<DisplayObject>& object, const Affine& parentWorld, float x, float y,
                 std::vector<std::shared_ptr<DisplayObject>>& out) {
    if (!takesPart(*object)) return;
    Affine world = parentWorld * object->localTransform();
    if (auto* group = dynamic_cast<const Group*>(object.get())) {
        if (group->clip) {
            // What a clipping group hides cannot be touched either.
            Vec2 local = world.inverse().apply({x, y});
            if (!group->clip->contains(local.x, local.y)) return;
        }
        const auto& children = group->children();
        // Last child first, so the topmost hit leads the list. A group never adds itself;
        // dispatchOrder brings it in as an ancestor.
        for (auto it = children.rbegin(); it != children.rend(); ++it) collectHits(*it, world, x, y, out);
        return;
    }
    // Taking the point back into the object's own coordinates lets a plain box test work under
    // rotation and scaling.
    Vec2 local = world.inverse().apply({x, y});
    if (object->localBox().contains(local.x, local.y)) out.push_back(object);
}
} // namespace

std::vector<std::shared_ptr<DisplayObject>> Input::hitTest(const Group& root, float x, float y) const {
    std::vector<std::shared_ptr<DisplayObject>> hits;
    if (!takesPart(root)) return hits;
    // Starts from the root's place in the world, so the search may begin at a group below the
    // stage.
    Affine world = root.worldTransform();
    const auto& children = root.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) collectHits(*it, world, x, y, hits);
    return hits;
}

std::vector<std::shared_ptr<DisplayObject>> Input::hitTest(float x, float y) const {
    return hitTest(*stage(), x, y);
}

std::vector<std::shared_ptr<DisplayObject>> Input::dispatchOrder(float x, float y) const {
    // Each hit object, then its ancestors not yet visited, then the next object below.
    std::vector<std::shared_ptr<DisplayObject>> order;
    std::unordered_set<const DisplayObject*> seen;
    // Two overlapping objects in one group give: front object, group, stage, back object. The
    // second climb stops at the group, which was already seen.
    for (const auto& hit : hitTest(x, y)) {
        for (std::shared_ptr<DisplayObject> o = hit; o; o = o->parent()) {
            if (!seen.insert(o.get()).second) break;  // the rest of the chain is already queued
            order.push_back(o);
        }
    }
    return order;
}

bool Input::deliverTouch(const std::shared_ptr<DisplayObject>& object, TouchEvent& event) {
    // A copy, so a listener may add or remove listeners while we walk them.
    auto slots = object->listenerSlots();
    for (const auto& slot : slots) {
        if (!slot->touch) continue;
        event.target = object;
        if (slot->touch(event)) return true;
    }
    return false;
}

bool Input::deliverTap(const std::shared_ptr<DisplayObject>& object, TapEvent& event) {
    // Walks a copy as deliverTouch does: a listener removed on the way still gets this tap, and
    // one added waits for the next.
    auto slots = object->listenerSlots();
    for (const auto& slot : slots) {
        if (!slot->tap) continue;
        event.target = object;
        if (slot->tap(event)) return true;
    }
    return false;
}

bool Input::touch(TouchPhase phase, float x, float y, int64_t touchId) {
    Finger* f = finger(touchId);
    if (phase == TouchPhase::Began) {
        // A Began for an id still on record starts that finger afresh, with a new start point and
        // no focus.
        if (!f) {
            fingers_.push_back(Finger{});
            f = &fingers_.back();
        }
        *f = Finger{touchId, x, y, true, {}};
    }
    TouchEvent event;
    event.phase = phase;
    event.id = touchId;
    event.x = x;
    event.y = y;
    event.time = clock().millis();
    if (f) {
        event.xStart = f->xStart;
        event.yStart = f->yStart;
        // The flag is not set again before the next Began, so a finger that strays and comes back
        // does not tap.
        if (std::hypot(x - f->xStart, y - f->yStart) > tapSlop) f->mayTap = false;
    } else {
        // No finger is on record for this id, so the event takes its own position as the start.
        event.xStart = x;
        event.yStart = y;
    }

    bool handled = false;
    // A focused object gets the event wherever the finger is, and no other object sees it even
    // when it goes unhandled.
    if (auto focused = focus(touchId)) {
        handled = deliverTouch(focused, event);
    } else {
        for (const auto& object : dispatchOrder(x, y)) {
            if (!onStage(object)) continue;  // removed by an earlier listener
            if (deliverTouch(object, event)) {
                handled = true;
                break;
            }
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        f = finger(touchId);  // listeners may have added fingers
        bool mayTap = phase == TouchPhase::Ended && f && f->mayTap;
        // The finger goes before the tap is sent, so a tap listener asking for its focus finds
        // none.
        std::erase_if(fingers_, [&](const Finger& g) { return g.id == touchId; });
        // tap() stands first in the expression, so it runs even when the touch was already
        // handled.
        if (mayTap) handled = tap(x, y) || handled;
    }
    return handled;
}

bool Input::tap(float x, float y) {
    TapEvent event;
    event.x = x;
    event.y = y;
    event.time = clock().millis();
    for (const auto& object : dispatchOrder(x, y)) {
        if (!onStage(object)) continue;
        if (deliverTap(object, event)) return true;
    }
    return false;
}

void Input::queueTouch(TouchPhase phase, float x, float y, int64_t touchId) {
    queue_.push_back(Queued{phase, x, y, touchId});
}

void Input::dispatchQueued() {
    // Taking the queue over first means touches queued by a listener wait for the next call
    // instead of changing the list being walked.
    auto queued = std::move(queue_);
    queue_.clear();
    for (const Queued& q : queued) touch(q.phase, q.x, q.y, q.id);
}

void Input::reset() {
    fingers_.clear();
    queue_.clear();
}

} // namespace eng
