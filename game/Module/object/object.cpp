#include "Module/object/object.h"

#include <algorithm>

#include "Module/print/print.h"

namespace {
const char* const kNotFoundListener = "ERROR : not found listener!";

const eng::Json& nullJson() {
    static const eng::Json none;
    return none;
}
} // namespace

Event::Event(std::string eventName, eng::Json eventFields, std::weak_ptr<eng::DisplayObject> eventTarget)
    : name(std::move(eventName)), fields(std::move(eventFields)), target(std::move(eventTarget)) {
    if (!fields.is_object()) fields = eng::Json::object();
}

const eng::Json& Event::operator[](const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? nullJson() : *it;
}

int EventObject::addEventListener(const Listener& listener) {
    if (!listener || !*listener) fatal(kNotFoundListener);
    if (std::find(listnersTable_.begin(), listnersTable_.end(), listener) != listnersTable_.end()) return -1;
    listnersTable_.push_back(listener);
    return 1;
}

void EventObject::removeEventListener(const Listener& listener) {
    auto it = std::find(listnersTable_.begin(), listnersTable_.end(), listener);
    if (it != listnersTable_.end()) listnersTable_.erase(it);
}

void EventObject::dispatchEvent(const Event& event) {
    // Work on a copy: listeners may add or remove listeners (or dispatch again) while we run.
    const std::vector<Listener> snapshot = listnersTable_;
    for (const Listener& listener : snapshot) {
        bool stillRegistered =
            std::find(listnersTable_.begin(), listnersTable_.end(), listener) != listnersTable_.end();
        if (stillRegistered) (*listener)(event);
    }
}

namespace object {
std::shared_ptr<EventObject> create() { return std::make_shared<EventObject>(); }
} // namespace object
