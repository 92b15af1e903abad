// The social-sharing stand-in: the engine's popup; a sent post opens the service's web share page
// in a window and is recorded headless.
#include "eng/social.h"

#include <cctype>

#include "native_ui/in_window.h"

namespace eng {

namespace {
// Percent-encodes each byte outside the unreserved URL characters, so a multi-byte UTF-8 character
// becomes several escapes: "é" (bytes C3 A9) gives %C3%A9, and a space gives %20.
std::string encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char is out of range for isalnum and would index hex before its
    // start.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class PopupSocialService : public SocialService {
public:
    bool canShowPopup(const std::string& service) const override { return nativeUi().canShowSocialPopup(service); }

    void showPopup(SocialOptions options, SocialListener listener) override {
        // Copied before the move, since the callback needs the options after the popup has taken
        // them.
        SocialOptions copy = options;
        nativeUi().showSocialPopup(std::move(options), [this, copy, listener](const SocialEvent& event) {
            if (event.action == "sent") {
                std::string address = webShareAddress(copy);
                // A service without a web address is recorded even in a window. This happens
                // before the listener runs, so the listener already finds the post in sent().
                if (!detail::inWindow() || address.empty()) sent_.push_back(copy);
                else browser().open(address);
            }
            if (listener) listener(event);
        });
    }

    std::vector<SocialOptions> sent_;
};

std::unique_ptr<SocialService>& slot() {
    static std::unique_ptr<SocialService> s = std::make_unique<PopupSocialService>();
    return s;
}
// Null once setSocialService has put in another kind of service; sent() then gives an empty list
// and reset() does nothing.
PopupSocialService* standIn() { return dynamic_cast<PopupSocialService*>(slot().get()); }
} // namespace

SocialService& socialService() { return *slot(); }
// A null service is ignored, so socialService() can dereference the slot without a check.
void setSocialService(std::unique_ptr<SocialService> service) {
    if (service) slot() = std::move(service);
}

// Uses only the first link. An empty result means no share page is known for the service, which
// showPopup tests for.
std::string webShareAddress(const SocialOptions& options) {
    std::string link = options.urls.empty() ? std::string() : options.urls.front();
    if (options.service == "twitter" || options.service == "share") {
        std::string address = "https://twitter.com/intent/tweet?text=" + encode(options.message);
        if (!link.empty()) address += "&url=" + encode(link);
        return address;
    }
    if (options.service == "line")
        return "https://social-plugins.line.me/lineit/share?url=" + encode(link) + "&text=" + encode(options.message);
    return {};
}

namespace socialStandIn {
const std::vector<SocialOptions>& sent() {
    static const std::vector<SocialOptions> none;
    auto s = standIn();
    return s ? s->sent_ : none;
}
void reset() {
    if (auto s = standIn()) s->sent_.clear();
}
} // namespace socialStandIn

} // namespace eng
