#pragma once
// Sharing to social services and opening addresses outside the app.
//
// SocialService shows the platform's social-sharing popup (message, link, picture, send / cancel)
// and reports "sent" or "cancelled". The desktop stand-in draws the engine's popup; on "sent" in a
// window it opens the service's web share address in the system browser, headless it is recorded.
//
// Browser opens an address outside the app, when eng::mayOpenOutside allows it (web pages, the
// stores, LINE); any other address (javascript:, file:, the app's own scheme) is refused and
// logged once. In a window it goes to the system browser
// (`xdg-open`); headless the stand-in records it and, for http(s) pages, follows the page's
// redirects (HTTP 3xx and <meta http-equiv="refresh">, on the engine's clock): an address of the
// app's own scheme ("bloomreap://") reached that way comes back as the application's "opened
// through an address" event, as a real browser handing the player back would do.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/native_ui.h"

namespace eng {

class SocialService {
public:
    virtual ~SocialService() = default;
    virtual bool canShowPopup(const std::string& service) const = 0;
    virtual void showPopup(SocialOptions options, SocialListener listener) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) = 0;
};

SocialService& socialService();
Browser& browser();
void setSocialService(std::unique_ptr<SocialService> service);
void setBrowser(std::unique_ptr<Browser> browser);

// The address a service's web share page takes (twitter: its intent address, line: its share
// page); empty for a service without one.
std::string webShareAddress(const SocialOptions& options);

namespace socialStandIn {
// Posts the stand-in recorded instead of opening them (headless), oldest first.
const std::vector<SocialOptions>& sent();
void reset();
} // namespace socialStandIn

namespace browserStandIn {
// Whether the headless browser follows pages to the app's own scheme (on by default).
void setFollowPages(bool follow);
// The app's own scheme, "bloomreap" unless set.
void setAppScheme(const std::string& scheme);
void reset();
} // namespace browserStandIn

} // namespace eng
