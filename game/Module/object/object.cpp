/*
 * Implements synchronous event dispatch over a table of listeners, and the Subscription that ties
 * a registration to its holder's life. The event object shares ownership of the table only with a
 * running dispatch, while subscriptions hold it weakly, so either side may go first. Listeners are
 * compared by pointer, so two made from the same function count as different.
 */
#include "Module/object/object.h"

#include <algorithm>

#include "Module/print/print.h"

namespace {
const char* const kNotFoundListener = "ERROR : not found listener!";

// Event::operator[] returns a reference, so a missing field needs a null value that outlives the
// call.
const eng::Json& nullJson() {
    static const eng::Json none;
    return none;
}
} // namespace

Event::Event(std::string eventName, eng::Json eventFields, std::weak_ptr<eng::DisplayObject> eventTarget)
    : name(std::move(eventName)), fields(std::move(eventFields)), target(std::move(eventTarget)) {
    // Lookups go by key, so fields given as an array, a number or null are replaced by an empty
    // map.
    if (!fields.is_object()) fields = eng::Json::object();
}

const eng::Json& Event::operator[](const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? nullJson() : *it;
}

namespace {
void removeFrom(std::vector<Listener>& table, const Listener& listener) {
    auto it = std::find(table.begin(), table.end(), listener);
    if (it != table.end()) table.erase(it);
}
} // namespace

Subscription::Subscription(Subscription&& other) noexcept
    : table_(std::move(other.table_)), listener_(std::move(other.listener_)), result_(other.result_) {
    // Moving an int only copies it; without this the emptied source would still report 1.
    other.result_ = 0;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Removes the listener held until now, which would otherwise stay registered with no
        // subscription to remove it.
        reset();
        table_ = std::move(other.table_);
        listener_ = std::move(other.listener_);
        result_ = other.result_;
        other.result_ = 0;
    }
    return *this;
}

bool Subscription::active() const {
    auto table = table_.lock();
    return table && listener_ && std::find(table->begin(), table->end(), listener_) != table->end();
}

// Leaves result_ alone, so a subscription that was reset still reports 1; active() tells whether
// the listener is registered.
void Subscription::reset() {
    if (auto table = table_.lock(); table && listener_) removeFrom(*table, listener_);
    table_.reset();
    listener_.reset();
}

Subscription EventObject::addEventListener(const Listener& listener) {
    // Both levels are checked, because makeListener wraps even an empty function in a non-null
    // pointer.
    if (!listener || !*listener) fatal(kNotFoundListener);
    auto& table = *listnersTable_;
    // The returned subscription is given no table, so destroying it cannot undo the first
    // registration.
    if (std::find(table.begin(), table.end(), listener) != table.end()) return Subscription({}, {}, -1);
    table.push_back(listener);
    return Subscription(listnersTable_, listener, 1);
}

void EventObject::removeEventListener(const Listener& listener) { removeFrom(*listnersTable_, listener); }

void EventObject::dispatchEvent(const Event& event) {
    // Work on a copy: listeners may add or remove listeners (or dispatch again) while we run.
    // The table is held too, so a listener may even let the event object go.
    const std::shared_ptr<Subscription::Table> table = listnersTable_;
    const std::vector<Listener> snapshot = *table;
    for (const Listener& listener : snapshot) {
        // Looks in the live table, not the copy: with A, B and C registered, if A removes B, C
        // runs next. A listener added meanwhile waits for the next dispatch.
        bool stillRegistered = std::find(table->begin(), table->end(), listener) != table->end();
        if (stillRegistered) (*listener)(event);
    }
}

namespace object {
std::shared_ptr<EventObject> create() { return std::make_shared<EventObject>(); }
} // namespace object
