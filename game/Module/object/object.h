#pragma once
// Event objects: every model, view, counter, timer and service announces what happened by
// dispatching a named event record to its listeners, synchronously and in the order they were added.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"
#include "eng/json.h"

// An event record: its name, the open fields its source defines (`value`, `params`, `data` ...)
// and, where the source hands over a display object (a tapped flower), a weak reference to it.
struct Event {
    std::string name;
    eng::Json fields = eng::Json::object();
    std::weak_ptr<eng::DisplayObject> target;

    Event() = default;
    explicit Event(std::string eventName, eng::Json eventFields = eng::Json::object(),
                   std::weak_ptr<eng::DisplayObject> eventTarget = {});

    // A field, or null when the record does not carry it.
    const eng::Json& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return fields.contains(key); }
};

// A listener is an object with a stable address, so adding the same one twice can be told apart.
// Hold the handle as long as the registration should be removable.
using ListenerFunction = std::function<void(const Event&)>;
using Listener = std::shared_ptr<ListenerFunction>;

inline Listener makeListener(ListenerFunction function) {
    return std::make_shared<ListenerFunction>(std::move(function));
}

class EventObject {
public:
    EventObject() = default;
    virtual ~EventObject() = default;
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    // 1 when added, -1 when this listener is already registered. A null listener is a programming error.
    int addEventListener(const Listener& listener);
    void removeEventListener(const Listener& listener);
    // Calls every listener registered at the moment of the call, in the order they were added.
    // A listener removed by an earlier one during the same dispatch is not called.
    void dispatchEvent(const Event& event);

    const std::vector<Listener>& listnersTable() const { return listnersTable_; }

private:
    std::vector<Listener> listnersTable_;
};

// The event-object factory (`new` of `object`).
namespace object {
std::shared_ptr<EventObject> create();
}
