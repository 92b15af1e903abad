#pragma once
// Touch and tap input.
//
// Hit testing runs from the topmost object down: a group's children in reverse order, skipping
// invisible objects (isVisible false or alpha 0) unless they are isHitTestable. An object is hit when
// the point, taken into its local space, lies in its box; a group is hit only through its children.
// An event goes to the hit object, then to its ancestors, then to the objects below and theirs;
// the first listener that returns true stops it. A touch with focus goes to the focused object alone.
// The mouse is one finger (touch id 0).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "eng/display_object.h"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* touchPhaseName(TouchPhase phase);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int64_t id = 0;              // finger id
    float x = 0, y = 0;          // content units
    float xStart = 0, yStart = 0;
    int64_t time = 0;            // clock millis
    std::weak_ptr<DisplayObject> target;  // the object whose listener runs
};

struct TapEvent {
    float x = 0, y = 0;
    int numTaps = 1;
    int64_t time = 0;
    std::weak_ptr<DisplayObject> target;
};

using TouchListener = std::function<bool(const TouchEvent&)>;
using TapListener = std::function<bool(const TapEvent&)>;

struct ListenerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ListenerHandle&) const = default;
};

} // namespace eng

// The listeners an object carries (declared in display_object.h, owned here).
struct eng::DisplayObject::ListenerSlot {
    uint64_t id = 0;
    eng::TouchListener touch;
    eng::TapListener tap;
};

namespace eng {

class Input {
public:
    static Input& instance();

    ListenerHandle addTouchListener(const std::shared_ptr<DisplayObject>& object, TouchListener listener);
    ListenerHandle addTapListener(const std::shared_ptr<DisplayObject>& object, TapListener listener);
    void removeListener(const std::shared_ptr<DisplayObject>& object, ListenerHandle handle);
    void removeAllListeners(const std::shared_ptr<DisplayObject>& object);

    // Sends every further phase of the touch to the object alone until that touch ends,
    // the object is removed, or focus is set to nothing.
    void setFocus(const std::shared_ptr<DisplayObject>& object, int64_t touchId = 0);
    void clearFocus(int64_t touchId = 0);
    std::shared_ptr<DisplayObject> focus(int64_t touchId = 0) const;

    // The objects under a content point, topmost first (leaves only; groups are reached as ancestors).
    std::vector<std::shared_ptr<DisplayObject>> hitTest(float x, float y) const;
    std::vector<std::shared_ptr<DisplayObject>> hitTest(const Group& root, float x, float y) const;

    // Dispatches at once (the loop's input step and the test driver call these).
    // Returns true when a listener handled the event.
    bool touch(TouchPhase phase, float x, float y, int64_t touchId = 0);
    bool tap(float x, float y);

    // Queues a raw event to be dispatched in the next frame's input step (window events).
    void queueTouch(TouchPhase phase, float x, float y, int64_t touchId = 0);
    void dispatchQueued();

    // Distance in content units a touch may move and still count as a tap.
    float tapSlop = 20;

    // Forgets focus, queued events and touch state (tests).
    void reset();

private:
    struct Finger {
        int64_t id = 0;
        float xStart = 0, yStart = 0;
        bool mayTap = true;
        std::weak_ptr<DisplayObject> focus;
    };
    Finger* finger(int64_t id);
    bool deliverTouch(const std::shared_ptr<DisplayObject>& object, TouchEvent& event);
    bool deliverTap(const std::shared_ptr<DisplayObject>& object, TapEvent& event);
    std::vector<std::shared_ptr<DisplayObject>> dispatchOrder(float x, float y) const;

    struct Queued {
        TouchPhase phase;
        float x, y;
        int64_t id;
    };
    std::vector<Finger> fingers_;
    std::vector<Queued> queue_;
    uint64_t nextListenerId_ = 1;
};

inline Input& input() { return Input::instance(); }

} // namespace eng
