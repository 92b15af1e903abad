/*
 * Turns a decoded JSON list into a popup and runs it until it closes. start creates a hidden
 * group, reads the elements and begins their downloads; onFrame then handles one element per
 * frame, and finishBuild reveals the group after the last. Taps and replies lead back to close,
 * which ends the callbacks, removes the display objects and restores the adverts. The list in
 * openPopups owns each popup from build to close, so code that closes one from inside its own
 * callback must hold a reference if it touches the object afterwards.
 */
#include "Module/remote_popup/remote_popup.h"

#include <algorithm>

#include "Module/ksutil/ksutil.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/print/print.h"
#include "eng/device.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/text_object.h"
#include "eng/timers.h"
#include "eng/transition.h"
#include "eng/web_view.h"

namespace {

constexpr int64_t kPushedImageMs = 300;
constexpr const char* kLocalPrefix = "local://";

std::vector<std::shared_ptr<ResourceManager>>& openPopups() {
    static std::vector<std::shared_ptr<ResourceManager>> popups;
    return popups;
}

float number(const eng::Json& settings, const char* key, float fallback) {
    return static_cast<float>(Reader(settings).number(key, fallback));
}

// A missing or null entry gives the fallback, while an empty text that is present is returned as
// it is. Other types are converted to their text form.
std::string text(const eng::Json& settings, const char* key, const std::string& fallback = {}) {
    auto it = settings.find(key);
    if (it == settings.end() || it->is_null()) return fallback;
    return it->is_string() ? it->get<std::string>() : ksutil::my_tostring(*it);
}

// Clamped before the cast, since converting a float outside the range of uint8_t is undefined: 300
// gives 255, -5 gives 0 and 127.9 is cut to 127.
uint8_t channel(const eng::Json& settings, const char* key, float fallback) {
    return static_cast<uint8_t>(std::clamp(number(settings, key, fallback), 0.0f, 255.0f));
}

// The token goes only to our own server: a popup may name any address.
bool isOwnServer(const std::string& url) { return !g::urlBase.empty() && url.rfind(g::urlBase, 0) == 0; }

} // namespace

PopupImageSource popupImageSource(const std::string& image) {
    if (ksutil::startsWith(image, "http://")) return {ksutil::basename(image), true};
    if (ksutil::startsWith(image, kLocalPrefix)) return {image.substr(std::string(kLocalPrefix).size()), false};
    return {image, false};
}

void networkRequest2(const std::string& url, const eng::Json& fields) {
    fnetwork().send(url, "POST", fields, [](const ServerReply& reply) {
        // The returned pointer can be dropped because the open list holds the popup. A body that
        // is not a list builds nothing and only goes through the checks.
        ResourceManager::build(reply.body);
        checkReply(reply.body, kPopupReplyChecks);
    });
}

void showRemotePopup(const eng::Json& url) {
    if (!url.is_string() || url.get<std::string>().empty()) {
        print("showRemotePopup: no address", ksutil::my_tostring(url));
        return;
    }
    networkRequest2(url.get<std::string>(), {{"width", g::W}, {"height", g::H}, {"platform", eng::device().platformName()}});
}

const std::vector<std::shared_ptr<ResourceManager>>& ResourceManager::open() { return openPopups(); }

std::shared_ptr<ResourceManager> ResourceManager::build(const eng::Json& description) {
    if (!description.is_array() || description.empty()) return nullptr;
    std::shared_ptr<ResourceManager> popup(new ResourceManager());
    // Listed before start, so the popup already has its owner when its callbacks are registered.
    openPopups().push_back(popup);
    popup->start(description);
    return popup;
}

void ResourceManager::start(eng::Json list) {
    group_ = eng::Group::create();
    // The group stays invisible while elements are added over several frames, so a half-built
    // popup is not seen.
    group_->isVisible = false;
    group_->alpha = 0;
    group_->name = "remotePopup";
    eng::stage()->insert(group_);

    for (auto& settings : list) {
        Element element;
        // An entry that is not a map is kept as an empty element without a type. It takes its turn
        // in onFrame and shows nothing.
        element.settings = settings.is_object() ? settings : eng::Json::object();
        element.type = text(element.settings, "type");
        elements_.push_back(std::move(element));
    }
    // Pictures start downloading at once; everything else is ready.
    for (size_t i = 0; i < elements_.size(); ++i) {
        Element& element = elements_[i];
        if (element.type != "image") continue;
        for (const char* key : {"normalImage", "pushedImage"}) {
            std::string image = text(element.settings, key);
            if (!ksutil::startsWith(image, "http://")) continue;
            // Counted before the request, so the number stays right even if the callback were to
            // run at once. An image with two downloaded pictures starts at 2 and is ready when
            // both callbacks have run.
            ++element.pendingDownloads;
            checkDownload(image, life_.guard([this, i] { --elements_[i].pendingDownloads; }));
        }
    }
    frameListener_ = life_.onFrame([this](const eng::FrameEvent&) { onFrame(); });
}

void ResourceManager::onFrame() {
    if (closed_) return;
    // One element a frame, in list order; one that is not ready holds back the rest.
    if (next_ < elements_.size()) {
        if (!elements_[next_].ready()) return;
        display(elements_[next_]);
        ++next_;
        return;
    }
    finishBuild();
}

void ResourceManager::display(const Element& element) {
    const std::string& type = element.type;
    if (type == "image") return addImage(element.settings);
    if (type == "text") return addText(element.settings);
    if (type == "rect") return addRect(element.settings);
    if (type == "web") return addWeb(element.settings);
    if (type == "url") return sendUrl(element.settings);
    if (type == "action") {
        if (text(element.settings, "action") == "closeWeb") closeWeb();
        return;
    }
    // "ads", "id" and the types this game has no component for show nothing.
}

void ResourceManager::finishBuild() {
    life_.stop(frameListener_);
    frameListener_ = {};
    shown_ = true;
    group_->isVisible = true;
    // Every advert shown at this moment goes down while the popup is up, and comes back on close.
    const LibraryAdsLink& adverts = libraryAds();
    if (adverts.showing && adverts.remove) {
        // The slots and their options are kept so that close can show the same adverts again. If
        // the popup closes before this point, hiddenAds_ is still empty and no advert is touched.
        hiddenAds_ = adverts.showing();
        if (hiddenAds_.is_object())
            for (auto it = hiddenAds_.begin(); it != hiddenAds_.end(); ++it) adverts.remove(it.key());
    }
    // The centre becomes the reference point so that the growth from 0.2 to full size spreads from
    // the middle. The fade starts from the alpha of 0 set in start and ends after 100 ms, while
    // the scaling runs for 300 ms.
    group_->setReferencePoint(0.5f, 0.5f);
    group_->xScale = group_->yScale = 0.2f;
    life_.to(group_, tween({{eng::Prop::Alpha, 1}}, 100));
    life_.to(group_, tween({{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}}, 300, eng::Easing::OutBack));
}

void ResourceManager::addImage(const eng::Json& settings) {
    auto source = popupImageSource(text(settings, "normalImage"));
    const eng::Folder folder = source.downloaded ? eng::Folder::Temporary : eng::Folder::Resource;
    auto image = eng::ImageObject::create(source.name, folder, number(settings, "x", 0), number(settings, "y", 0));
    image->name = text(settings, "name");
    group_->insert(image);

    // The pushed picture is optional. It takes the position of the normal one and is inserted
    // after it, so it covers that picture when made visible.
    std::shared_ptr<eng::ImageObject> pushed;
    if (std::string pushedName = text(settings, "pushedImage"); !pushedName.empty()) {
        auto pushedSource = popupImageSource(pushedName);
        pushed = eng::ImageObject::create(pushedSource.name,
                                          pushedSource.downloaded ? eng::Folder::Temporary : eng::Folder::Resource,
                                          image->x, image->y);
        pushed->isVisible = false;
        group_->insert(pushed);
    }
    // Listener and timer hold the picture weakly. The timer does not belong to life_ and may fire
    // after the popup has closed; lock then gives nothing. Without a pushed picture the pointer is
    // empty from the start and the touch is only swallowed.
    std::weak_ptr<eng::ImageObject> weakPushed = pushed;
    eng::input().addTouchListener(image, [weakPushed](const eng::TouchEvent& event) {
        if (event.phase == eng::TouchPhase::Began) {
            if (auto shown = weakPushed.lock()) {
                shown->isVisible = true;
                eng::timers().performWithDelay(kPushedImageMs, [weakPushed](const eng::TimerEvent&) {
                    if (auto hide = weakPushed.lock()) hide->isVisible = false;
                });
            }
        }
        return true;
    });
    // Without a releaseAction this is null, and the listener then swallows the tap without doing
    // anything, as runActions ignores what is not a list.
    const eng::Json action = settings.value("releaseAction", eng::Json());
    eng::input().addTapListener(image, releaseListener(action));
}

void ResourceManager::addText(const eng::Json& settings) {
    std::string family = text(settings, "family");
    // Lowercased so that "Bold" and "BOLD" are both found; a family without "bold" in its name
    // gets the regular face. The unsigned char parameter matters because tolower is undefined for
    // negative values.
    std::transform(family.begin(), family.end(), family.begin(), [](unsigned char c) { return std::tolower(c); });
    eng::TextStyle style;
    style.font = family.find("bold") != std::string::npos ? eng::FontFace::Bold : eng::FontFace::Regular;
    style.size = number(settings, "size", 24);
    eng::Color color{channel(settings, "r", 0), channel(settings, "g", 0), channel(settings, "b", 0), 255};
    auto label = eng::TextObject::create(text(settings, "str"), number(settings, "x", 0), number(settings, "y", 0), style, color);
    label->name = text(settings, "name");
    group_->insert(label);
}

void ResourceManager::addRect(const eng::Json& settings) {
    const float x = number(settings, "x", 0), y = number(settings, "y", 0);
    const float w = number(settings, "width", 100), h = number(settings, "height", 100);
    auto rect = eng::RectShape::create(x, y, w, h);
    rect->fill = {channel(settings, "r", 255), channel(settings, "g", 255), channel(settings, "b", 255), channel(settings, "alpha", 255)};
    rect->name = text(settings, "name");
    group_->insert(rect);
    // The rectangle swallows everything that lands on it.
    eng::input().addTouchListener(rect, returnTrue<eng::TouchEvent>);
    eng::input().addTapListener(rect, returnTrue<eng::TapEvent>);

    const eng::Json action = settings.value("releaseAction", eng::Json());
    if (action.is_null()) return;
    auto target = rect;
    if (action == "close") {
        // Closing goes through a second, invisible rectangle laid on top.
        target = eng::RectShape::create(x, y, w, h);
        target->isVisible = false;
        // An invisible object needs this flag to receive taps.
        target->isHitTestable = true;
        group_->insert(target);
    }
    eng::input().addTapListener(target, releaseListener(action));
}

void ResourceManager::addWeb(const eng::Json& settings) {
    auto web = eng::WebView::create(number(settings, "x", 0), number(settings, "y", 0), number(settings, "width", g::W),
                                    number(settings, "height", g::H));
    web->name = text(settings, "name");
    group_->insert(web);
    // The group owns the web area; this weak entry lets closeWeb stop it, and is simply skipped if
    // the area is already gone.
    webViews_.push_back(web);
    if (std::string url = text(settings, "url"); !url.empty()) web->request(url);
}

namespace {
// Holds the provider itself, not its result: sendUrl calls it for each request to our own server,
// so a changed account is picked up.
std::function<eng::Json()>& popupCredentials() {
    static std::function<eng::Json()> credentials;
    return credentials;
}
} // namespace

void setPopupCredentials(std::function<eng::Json()> credentials) { popupCredentials() = std::move(credentials); }

// Sending is this element's whole display step: the queue moves on without waiting for the reply,
// which may therefore close the popup before it is shown.
void ResourceManager::sendUrl(const eng::Json& settings) {
    const std::string url = text(settings, "url");
    if (url.empty()) return;
    eng::Json fields = eng::Json::object();
    if (auto params = settings.find("params"); params != settings.end() && params->is_array())
        for (const auto& entry : *params)
            if (entry.is_object() && entry.contains("key")) fields[text(entry, "key")] = entry.value("value", eng::Json(""));
    // Added after the params, so the account's values replace params named "token" or "uid".
    if (isOwnServer(url) && popupCredentials()) {
        const eng::Json credentials = popupCredentials()();
        const Reader known(credentials);
        if (known.has("token")) fields["token"] = known.raw("token");
        if (known.has("id")) fields["uid"] = known.raw("id");
    }
    const bool closeAtEnd = text(settings, "endAction") == "close";
    std::string method = text(settings, "method", "POST");
    // The fallback above covers a missing or null method, this test covers an empty one.
    fnetwork().request(url, method.empty() ? "POST" : method, life_.guard([this, closeAtEnd](const ServerReply&) {
        if (closeAtEnd) close();
    }), fields);
}

// The listener holds only a weak token, so it does not keep the popup alive. The token must be
// checked before anything else, because the captured this may no longer be valid once it has
// ended.
std::function<bool(const eng::TapEvent&)> ResourceManager::releaseListener(const eng::Json& action) {
    return [alive = life_.token(), this, action](const eng::TapEvent&) {
        if (!alive.lock()) return true;
        // Closing drops the popup from the open list: it stays alive until this tap is handled.
        auto keep = shared_from_this();
        if (action == "close")
            close();
        else
            runActions(action);
        return true;
    };
}

// Entries run in list order, and closing does not stop the loop: "closeAll" followed by
// "openScheme" still opens the address. The caller must keep the popup alive throughout, as
// releaseListener does.
void ResourceManager::runActions(const eng::Json& actions) {
    if (!actions.is_array()) return;
    for (const auto& entry : actions) {
        const std::string action = text(entry, "action");
        if (action == "closeAll") {
            close();
        } else if (action == "closeGroup") {
            closeGroup();
        } else if (action == "openScheme") {
            const eng::Json parameter = entry.value("parameter", eng::Json());
            std::string url = parameter.is_object() ? text(parameter, "url") : std::string();
            if (!url.empty()) eng::nativeUi().openUrl(url);
        } else if (action != "closeWeb" && action != "returnTrue") {
            print("remote popup: action not available", action);
        }
    }
}

void ResourceManager::closeGroup() {
    if (group_) group_->removeSelf();
}

void ResourceManager::closeWeb() {
    for (auto& weak : webViews_)
        if (auto web = weak.lock()) {
            web->stop();
            web->removeSelf();
        }
    webViews_.clear();
}

void ResourceManager::close() {
    if (closed_) return;
    // Set before the teardown, so a second call, or one made during the teardown, returns at once.
    closed_ = true;
    life_.cancelAll();
    frameListener_ = {};
    closeGroup();
    closeWeb();
    const LibraryAdsLink& adverts = libraryAds();
    if (adverts.show && hiddenAds_.is_object())
        for (auto it = hiddenAds_.begin(); it != hiddenAds_.end(); ++it) adverts.show(it.key(), it.value());
    hiddenAds_ = eng::Json::object();
    auto& popups = openPopups();
    // The list may hold the last reference. This one keeps the object alive until the function
    // returns.
    auto self = shared_from_this();
    popups.erase(std::remove(popups.begin(), popups.end(), self), popups.end());
}
