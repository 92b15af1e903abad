/*
 * Shares a text, link and picture through Twitter, the system's share sheet or LINE, and reports
 * the result to the caller's listener. Each entry point stores the options and listener, then
 * `prepareMessage` merges in the server's texts from `g::share_data`. Popup shares report through
 * the popup's callback. LINE gives no such callback, so the app's suspend and resume events are
 * watched and a long enough absence after a LINE tap counts as sent. `save` and `check` separately
 * keep the once-a-day share flag.
 */
#include "Plugin/share/share.h"

#include <algorithm>

#include "Controller/save.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Plugin/analytics/analytics.h"
#include "eng/app_events.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/native_ui.h"
#include "eng/random.h"
#include "eng/social.h"
#include "eng/storage.h"

namespace {
const char* const kDefaultTags = "Kestrel";
const char* const kIdeographicSpace = "\u3000";
const char* const kLineScheme = "line://msg/text/";
const char* const kLinePage = "line.php?line_message=";
const char* const kTwitterButton = "Twitter";
const char* const kOtherSnsButton = "其他的SNS";
const char* const kLineButton = "LINE";
const char* const kBackButton = "返回";
// The fever title ends in twelve NUL characters, as the dialog has always shown it.
const std::string kFeverTitle = std::string("☆狂热时间☆") + std::string(12, '\0');
const char* const kFeverMessage = "分享进入狂热时间                     ";
const char* const kRecoverTitle = "☆狂热回复☆         ";
const char* const kRecoverMessage = "分享回复狂热时间                     ";
const char* const kPlainTitle = "SNS分享   ";
const char* const kPlainMessage = "请选择分享的SNS                  ";

bool isAndroid() { return eng::device().platformName() == "Android"; }

// Options that are absent or falsy both count as not set.
bool isSet(const eng::Json& options, const char* key) { return Reader(options).truthy(key); }

std::string textOf(const eng::Json& options, const char* key) {
    if (!options.is_object() || !options.contains(key)) return {};
    const eng::Json& v = options[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return {};
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not expanded again and the loop ends. `from` must not be empty, since an empty text is found
    // at every position.
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
}

// The result points into `g::share_data`, so it must not be kept beyond the current call: the next
// "hidden_wall" answer replaces that data.
const eng::Json* shareEntry(const eng::Json& options) {
    std::string type = textOf(options, "type");
    if (type.empty() || !g::share_data.is_object() || !g::share_data.contains(type)) return nullptr;
    const eng::Json& entry = g::share_data[type];
    return entry.is_object() ? &entry : nullptr;
}

// An unknown or missing name falls back to the resource folder.
eng::Folder folderOf(const std::string& dir) {
    if (dir == "documents" || dir == "DocumentsDirectory") return eng::Folder::Documents;
    if (dir == "temporary" || dir == "TemporaryDirectory") return eng::Folder::Temporary;
    return eng::Folder::Resource;
}

// The picture is left off when the server's entry for the type has an image of its own.
void dropPictureForServerImage(eng::Json& options) {
    const eng::Json* entry = shareEntry(options);
    if (entry && entry->contains("image") && options.contains("image")) options.erase("image");
}

Event popupResult(const std::string& action) {
    // `limitReached` is the text "nil", not a JSON null. LINE shares use the same record, so
    // listeners handle one shape for both routes.
    return Event("popup", {{"type", "social"}, {"action", action}, {"limitReached", "nil"}});
}
} // namespace

Share::Share() {
    // `finishLine` dispatches on the `line()` object, and this turns that event into the "sent"
    // result for whichever listener was stored last.
    life_.listen(::line(), [this](const Event&) {
        if (listener_) listener_(popupResult("sent"));
    });
}

Share::~Share() { stopWatching(); }

const std::string& Share::default_service() const {
    static const std::string twitter = "twitter", sheet = "share";
    return isAndroid() ? sheet : twitter;
}

// Works on a copy, so the caller's options stay as given. The server's comment and url override
// the caller's, and placeholders are filled last so that they work in either text.
eng::Json Share::prepareMessage(const eng::Json& options) const {
    eng::Json prepared = options.is_object() ? options : eng::Json::object();
    if (const eng::Json* entry = shareEntry(prepared)) {
        if (entry->contains("comment")) {
            const eng::Json& comment = (*entry)["comment"];
            if (comment.is_string()) {
                prepared["message"] = comment;
            } else if (comment.is_array() && !comment.empty()) {
                // With three comments, stage 2 takes `comment[1]`, while stage 0 or 4 keeps the
                // caller's message.
                if (auto stage = Reader(prepared).integer("stage")) {
                    // Positions count from 1, as the server's lists are written.
                    int64_t position = *stage;
                    if (position >= 1 && position <= static_cast<int64_t>(comment.size()) &&
                        comment[position - 1].is_string())
                        prepared["message"] = comment[position - 1];
                }
                // Runs after the stage choice and therefore wins when an entry has `random` and
                // the options have a stage.
                if (isSet(*entry, "random")) {
                    const eng::Json& pick = comment[eng::random().range(0, static_cast<int64_t>(comment.size()) - 1)];
                    if (pick.is_string()) prepared["message"] = pick;
                }
            }
        }
        if (entry->contains("url") && (*entry)["url"].is_string()) prepared["url"] = (*entry)["url"];
    }
    // From here the message is plain text: a number is written out and a missing message becomes
    // empty. "@name: @rarity" with name "Mia" and rarity 5 gives "Mia: 5".
    std::string message = textOf(prepared, "message");
    replaceAll(message, "@name", textOf(prepared, "name"));
    replaceAll(message, "@rarity", textOf(prepared, "rarity"));
    prepared["message"] = message;
    return prepared;
}

std::string Share::lineAddress(const std::string& message, const std::string& link) {
    const std::string& platform = eng::device().platformName();
    // `atoi` stops at the first dot, so "9.3.1" gives 9 and "10.0" gives 10; comparing the
    // versions as texts would put 10 before 9.
    int major = std::atoi(eng::device().osVersion().c_str());
    if (platform == "iPhone OS" && major >= 9)
        return g::urlBase + kLinePage + url_encode(message + link).value_or("");
    return kLineScheme + url_encode(message + kIdeographicSpace + link).value_or("");
}

void Share::_post(const eng::Json& options, ShareListener listener) {
    eng::SocialOptions popup;
    popup.message = textOf(options, "message");
    std::string url = textOf(options, "url");
    if (!url.empty()) popup.urls.push_back(url);
    if (options.is_object() && options.contains("image") && options["image"].is_object()) {
        const eng::Json& image = options["image"];
        std::string file = textOf(image, "filename");
        if (!file.empty()) popup.images.push_back(eng::storage().path(file, folderOf(textOf(image, "dir"))).string());
    }
    popup.service = textOf(options, "service");
    if (popup.service.empty()) popup.service = default_service();
    popup.tags = textOf(options, "tags");
    if (popup.tags.empty()) popup.tags = kDefaultTags;
    // Copied before `popup` is moved away, because the log entry below still needs it.
    std::string service = popup.service;
    // The listener is captured by value, so this popup answers its own caller even if another
    // share replaces `listener_` meanwhile.
    eng::socialService().showPopup(std::move(popup), [listener](const eng::SocialEvent& result) {
        if (listener) listener(popupResult(result.action));
    });
    analytics().logEvent("share", {{"type", service}});
}

void Share::postTwitter(eng::Json prepared) {
    // Elsewhere the service is forced to Twitter; on Android the caller's service stays, or
    // `_post` falls back to the share sheet.
    if (!isAndroid()) prepared["service"] = "twitter";
    // Has to come before `_post`, which attaches any picture still present in the options.
    dropPictureForServerImage(prepared);
    _post(prepared, listener_);
    analytics().logEvent("share", {{"type", "twitter"}, {"page", textOf(prepared, "type")}});
}

void Share::twitter(const eng::Json& options, ShareListener listener) {
    current_ = options.is_object() ? options : eng::Json::object();
    listener_ = std::move(listener);
    postTwitter(prepareMessage(current_));
    watchAppEvents();
}

void Share::openLine(const eng::Json& prepared) {
    std::string address = lineAddress(textOf(prepared, "message"), textOf(prepared, "url"));
    analytics().logEvent("share", {{"type", "line"}, {"page", textOf(prepared, "type")}});
    eng::nativeUi().openUrl(address);
    // Arms the suspend handler, which times an absence only after a LINE tap.
    line_share_tap_ = true;
}

void Share::line(const eng::Json& options, ShareListener listener) {
    current_ = options.is_object() ? options : eng::Json::object();
    listener_ = std::move(listener);
    openLine(prepareMessage(current_));
    watchAppEvents();
}

void Share::post(const eng::Json& options, ShareListener listener) {
    current_ = options.is_object() ? options : eng::Json::object();
    listener_ = std::move(listener);
    eng::Json prepared = prepareMessage(current_);
    watchAppEvents();
    std::string title = kPlainTitle, message = kPlainMessage;
    // `fever` takes precedence when both options are set; they change only the dialog's wording,
    // not what is shared.
    if (isSet(current_, "fever")) {
        title = kFeverTitle;
        message = kFeverMessage;
    } else if (isSet(current_, "recover")) {
        title = kRecoverTitle;
        message = kRecoverMessage;
    }
    // The order fixes the indices tested below, counted from 1: 1 is Twitter or the share sheet, 2
    // is LINE, and 3 goes back without sharing.
    std::vector<std::string> buttons{isAndroid() ? kOtherSnsButton : kTwitterButton, kLineButton, kBackButton};
    // `prepared` is captured by value, so a randomly picked comment is settled before the dialog
    // opens and is the same for either button.
    eng::nativeUi().showAlert(title, message, buttons, [this, prepared](const eng::AlertEvent& e) {
        if (e.action != eng::AlertEvent::Action::Clicked) return;
        if (e.index == 1) postTwitter(prepared);
        else if (e.index == 2) openLine(prepared);
    });
}

void Share::watchAppEvents() {
    // A stop still pending from an earlier share would otherwise end the watching in the middle of
    // this one.
    eng::timers().cancel(stopTimer_);
    // Zero means no listener; a repeated share keeps the registered one, so events are not handled
    // twice.
    if (appListener_) return;
    appListener_ = eng::appEvents().addListener([this](const eng::AppEvent& event) {
        switch (event.type) {
        case eng::AppEvent::Type::Suspend:
            if (line_share_tap_) suspendedAt_ = eng::clock().epochMillis();
            break;
        case eng::AppEvent::Type::Resume: {
            // The time is taken and cleared at once, so one suspend is measured by one resume
            // only.
            std::optional<int64_t> since = suspendedAt_;
            suspendedAt_.reset();
            // The clock counts milliseconds, hence the factor 1000, and an absence of exactly the
            // limit does not count. A shorter one leaves `line_share_tap_` set, so another suspend
            // while still watching is timed afresh.
            if (since && eng::clock().epochMillis() - *since > kLineFinishSeconds * 1000) finishLine();
            stopTimer_ = life_.after(kStopWatchingMs, [this] { stopWatching(); });
            break;
        }
        case eng::AppEvent::Type::Exit:
            stopTimer_ = life_.after(kStopWatchingMs, [this] { stopWatching(); });
            break;
        case eng::AppEvent::Type::OpenUrl: break;
        }
    });
}

void Share::stopWatching() {
    if (appListener_) eng::appEvents().removeListener(appListener_);
    // Cleared so that the next share can register a listener again and a second call does nothing.
    appListener_ = 0;
}

void Share::finishLine() {
    // Cleared before dispatching so that one tap is reported as sent only once.
    line_share_tap_ = false;
    ::line().dispatchEvent(Event(kLinePostFinish));
}

void Share::save() {
    ::save::setShareDate(eng::clock().localDate());
    ::save::setIsShare(0);
}

int Share::check() {
    int today = eng::clock().localDate();
    // Only a later date than the saved one raises the flag. The date itself is not updated here,
    // so later calls keep returning 0 until `save` stores today and clears the flag.
    if (today > ::save::shareDate()) {
        ::save::setIsShare(1);
        return 0;
    }
    return -1;
}

Share& share() { return AppObject<Share>::get(); }

// The `LineObject` tag must match the one used in `createObjects`, as the plain `EventObject` type
// alone would not identify this object.
EventObject& line() { return AppObject<EventObject, LineObject>::get(); }
