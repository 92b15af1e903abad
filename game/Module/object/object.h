#pragma once
// Event objects: every model, view, counter, timer and service announces what happened by
// dispatching a named event record to its listeners, synchronously and in the order they were added.
//
// Adding a listener gives a Subscription; the listener stays registered as long as the subscription
// lives, so an owner that keeps its subscriptions (a scene, a view: see Module/object/lifetime.h)
// never leaves a listener behind on a long-lived object.
#include <cstddef>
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
using ListenerFunction = std::function<void(const Event&)>;
using Listener = std::shared_ptr<ListenerFunction>;

inline Listener makeListener(ListenerFunction function) {
    return std::make_shared<ListenerFunction>(std::move(function));
}

class EventObject;

// One registration of a listener with an event object. Destroying (or resetting) it removes the
// listener; once the event object itself is gone it does nothing. Move-only.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // addEventListener's result: 1 when the listener was added, -1 when it was already registered
    // (that subscription removes nothing), 0 for an empty subscription.
    int result() const { return result_; }
    // Still registered (the event object exists and the listener was not removed).
    bool active() const;
    // Removes the listener now.
    void reset();
    // Leaves the listener registered for the life of the event object (app-wide wiring at boot).
    void release() { table_.reset(); listener_.reset(); }

private:
    friend class EventObject;
    using Table = std::vector<Listener>;
    Subscription(std::weak_ptr<Table> table, Listener listener, int result)
        : table_(std::move(table)), listener_(std::move(listener)), result_(result) {}
    std::weak_ptr<Table> table_;
    Listener listener_;
    int result_ = 0;
};

class EventObject {
public:
    EventObject() = default;
    virtual ~EventObject() = default;
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    // Registers the listener until the returned subscription is destroyed. Its result() is 1 when
    // added, -1 when this listener is already registered. A null listener is a programming error
    // ("ERROR : not found listener!").
    Subscription addEventListener(const Listener& listener);
    // A new listener made from the function (always added).
    Subscription addEventListener(ListenerFunction function) { return addEventListener(makeListener(std::move(function))); }
    Subscription addEventListener(std::nullptr_t) { return addEventListener(Listener()); }
    // Removes the listener; removing one that is not registered does nothing.
    void removeEventListener(const Listener& listener);
    // Calls every listener registered at the moment of the call, in the order they were added.
    // A listener removed by an earlier one during the same dispatch is not called.
    void dispatchEvent(const Event& event);

    const std::vector<Listener>& listnersTable() const { return *listnersTable_; }

private:
    std::shared_ptr<Subscription::Table> listnersTable_ = std::make_shared<Subscription::Table>();
};

// The event-object factory (`new` of `object`).
namespace object {
std::shared_ptr<EventObject> create();
}
