#pragma once
// Analytics: `logEvent` records a named event with optional parameters (texts or numbers) with the
// platform's analytics service, started with the app's key for the platform (Android or iOS; none
// elsewhere). Never fails in a way the caller sees.
#include <string>

#include "eng/json.h"

class Analytics {
public:
    // Picks the key for the platform and starts the service (once).
    void init();
    void logEvent(const std::string& name, const eng::Json& params = eng::Json::object());
    const std::string& key() const { return key_; }

private:
    bool started_ = false;
    std::string key_;
};

Analytics& analytics();
