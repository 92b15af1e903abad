#pragma once
// Timed transitions of display-object properties, stepped once per frame by the loop.
//
// A transition holds only a weak reference to its target. When the target is gone (destroyed, or
// removed from its parent) the transition ends early: its onComplete does not run, because the
// code waiting for it usually belongs to the screen that was just closed. An owner that keeps state
// about the transition ("shown", "hiding") gives it an onCancel, which runs in its place whenever
// the transition ends before its end: its target went (noticed at the next frame), or it was
// cancelled by handle, tag or object. cancelAll drops everything without a callback (a reset).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eng/display_object.h"

namespace eng {

enum class Easing {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
};

// Maps progress t in [0, 1] to eased progress; every curve gives exactly 0 at 0 and 1 at 1.
float ease(Easing easing, float t);
// "linear", "inQuad", "outBack" ...; false when the name is unknown.
bool easingFromName(const std::string& name, Easing& out);

struct TransitionHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TransitionHandle&) const = default;
};

struct TransitionParams {
    std::vector<std::pair<Prop, float>> values;  // target values (to) or start values (from)
    int64_t time = 500;                          // ms
    int64_t delay = 0;                           // ms before it starts
    Easing easing = Easing::Linear;
    std::string tag;
    std::function<void()> onStart;
    std::function<void()> onComplete;
    std::function<void()> onCancel;  // ended early instead (see above)
};

class Transitions {
public:
    static Transitions& instance();

    // Animates from the values the object has when the transition starts (after its delay) to the given ones.
    TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TransitionParams params);
    // Sets the given values at once and animates back to the values the object had before.
    TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TransitionParams params);

    bool cancel(TransitionHandle handle);   // false when it had already ended
    size_t cancelTag(const std::string& tag);
    size_t cancelObject(const DisplayObject* target);
    void cancelAll();
    void pause(TransitionHandle handle);
    void resume(TransitionHandle handle);
    void pauseTag(const std::string& tag);
    void resumeTag(const std::string& tag);
    bool isActive(TransitionHandle handle) const;
    size_t activeCount() const { return items_.size(); }

    // Moves every running transition to nowMillis; the last frame sets the exact end values.
    void update(int64_t nowMillis);

private:
    struct Item {
        uint64_t id = 0;
        std::weak_ptr<DisplayObject> target;
        std::vector<std::pair<Prop, float>> goal;
        std::vector<float> start;
        int64_t startTime = 0;  // when the delay is over
        int64_t time = 0;
        Easing easing = Easing::Linear;
        std::string tag;
        bool started = false;
        bool paused = false;
        int64_t pausedAt = 0;
        std::function<void()> onStart, onComplete, onCancel;
    };
    // Erases the transitions that match and then runs their onCancel; returns how many there were.
    template <class Pred>
    size_t cancelWhere(const Pred& pred);
    TransitionHandle add(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                         std::vector<std::pair<Prop, float>> goal);
    std::vector<Item> items_;
    uint64_t nextId_ = 1;
};

inline Transitions& transitions() { return Transitions::instance(); }

} // namespace eng
