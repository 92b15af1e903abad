#include "eng/app_events.h"

#include <algorithm>

#include "eng/log.h"

namespace eng {

AppEvents& AppEvents::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static AppEvents* events = new AppEvents;
    return *events;
}

int AppEvents::addListener(Listener listener) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AppEvents::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void AppEvents::dispatch(const AppEvent& event) {
    // Listeners may add or remove listeners while the event runs: the ones present when it started
    // are called in the order they were added, unless removed before their turn.
    std::vector<int> ids;
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    for (int id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& e) { return e.first == id; });
        if (it == listeners_.end()) continue;
        Listener listener = it->second;  // a copy: the listener may remove itself
        listener(event);
    }
}

void AppEvents::openUrl(const std::string& url) {
    opened_.push_back(url);
    // The query can carry session values; the log shows only where the address leads.
    logInfo("open url: " + url.substr(0, url.find('?')));
}

} // namespace eng
