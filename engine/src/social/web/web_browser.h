#pragma once
// Addresses opened outside the app, in the browser: a new tab. Our own scheme comes straight back
// as the app's "opened through an address" event, as a phone would route it.
#include <string>

#include "eng/social.h"

namespace eng::web {

class WebBrowser : public Browser {
public:
    void open(const std::string& url) override;
};

} // namespace eng::web
