/*
 * Keeps alerts, social popups and the activity indicator as widget groups on one top layer, and
 * remembers which are open. Showing an alert or popup gives it a number from a shared counter,
 * builds its view, inserts that into the layer and appends the record to a list, so the newest is
 * at the back. Buttons carry only that number back, and the close functions look the record up,
 * take it out, remove its view and then tell the listener. The calls that answer without a touch
 * end in the same close functions, so both routes behave alike.
 */
#include "eng/native_ui.h"
#include "eng/social.h"

#include <algorithm>

#include "eng/app.h"
#include "eng/app_events.h"
#include "eng/log.h"
#include "eng/spinner.h"
#include "native_ui/widget_parts.h"

namespace eng {

NativeUi& NativeUi::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static NativeUi* ui = new NativeUi;
    return *ui;
}

// Created on first use and kept from then on; resetForTesting() empties the layer but does not
// replace it.
std::shared_ptr<Group> NativeUi::topLayer() {
    if (!layer_) {
        layer_ = Group::create();
        layer_->name = "native-ui";
        app().setTopLayer(layer_);
    }
    return layer_;
}

void NativeUi::ensureTopLayer() {
    topLayer();
    app().keepTopLayerLast();
}

// ---- alerts ----

AlertHandle NativeUi::showAlert(const std::string& title, const std::string& message,
                                std::vector<std::string> buttons, AlertListener listener) {
    // Buttons are dropped from the end, so the 1-based indexes of those that remain do not shift.
    if (buttons.size() > 3) {
        logWarning("showAlert: an alert has at most three buttons; the rest are dropped");
        buttons.resize(3);
    }
    // Without a button the user would have no way to answer, and pressAlertButton() would reject
    // every index.
    if (buttons.empty()) buttons.push_back("OK");
    Alert alert;
    alert.info = AlertInfo{AlertHandle{nextId_++}, title, message, std::move(buttons)};
    alert.listener = std::move(listener);
    // The handle must be set by now, because the buttons built here copy it.
    alert.view = buildAlertView(alert);
    ensureTopLayer();
    topLayer()->insert(alert.view);
    // One alert shows at a time, as on a phone: an alert under a newer one waits, hidden, so its
    // texts do not show around or through the newer one; it comes back when that one closes.
    for (const Alert& under : alerts_)
        if (under.view) under.view->isVisible = false;
    // Appended after the loop above, which would otherwise hide the new alert too.
    alerts_.push_back(std::move(alert));
    return alerts_.back().info.handle;
}

std::shared_ptr<Group> NativeUi::buildAlertView(const Alert& alert) {
    const float w = widget::contentWidth(), h = widget::contentHeight();
    const float panelW = 520, x0 = (w - panelW) / 2;
    const auto& buttons = alert.info.buttons;
    const bool stacked = buttons.size() > 2;
    const float buttonH = 88, padding = 40, gap = 20;

    // The panel grows with its texts, as a phone's alert does.
    auto title = widget::label(alert.info.title, w / 2, 0, 34, Color{0, 0, 0, 255}, true, panelW - 60,
                               widget::Align::Center);
    auto message = widget::label(alert.info.message, w / 2, 0, 28, Color{30, 30, 30, 255}, false, panelW - 60,
                                 widget::Align::Center);
    // The labels were made at y 0 just to learn their heights. Texts 40 and 34 high give 40 + 40 +
    // 20 + 34 + 40 = 174, raised to the minimum of 180; three stacked buttons then make the panel
    // 180 + 3 * 88 = 444 high.
    const float textH = std::max(180.0f, padding + title->height() + gap + message->height() + padding);
    const float panelH = textH + buttonH * (stacked ? static_cast<float>(buttons.size()) : 1.0f);
    const float y0 = (h - panelH) / 2;
    title->y = y0 + padding;
    message->y = title->y + title->height() + gap;

    auto view = Group::create();
    view->name = "alert";
    view->insert(widget::modalBackdrop(Color{0, 0, 0, 100}));
    view->insert(widget::panel(x0, y0, panelW, panelH, Color{250, 250, 252, 255}, 24));
    view->insert(title);
    view->insert(message);
    // Copied for the callbacks: the alert passed in is moved into the list after this returns, so
    // a reference to it would dangle.
    AlertHandle handle = alert.info.handle;
    for (size_t i = 0; i < buttons.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        float bx = x0, by = y0 + textH, bw = panelW;
        if (stacked) {
            by += buttonH * static_cast<float>(i);
        } else if (buttons.size() == 2) {
            // Two buttons share one row: each is 260 wide, the second starting at x0 + 260. A
            // single button keeps the full 520.
            bw = panelW / 2;
            bx += bw * static_cast<float>(i);
        }
        view->insert(widget::button(buttons[i], bx, by, bw, buttonH, [this, handle, index] {
            pressAlertButton(handle, index);
        }));
    }
    return view;
}

// Returns false for an unknown or already closed handle, so a listener hears at most one event per
// alert.
bool NativeUi::close(AlertHandle handle, AlertEvent event) {
    auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const Alert& a) { return a.info.handle == handle; });
    if (it == alerts_.end()) return false;
    // Moved out before the erase, which invalidates the iterator; the local copy also keeps the
    // view and listener alive until this returns, even when one of the view's own buttons led
    // here.
    Alert alert = std::move(*it);
    alerts_.erase(it);
    if (alert.view) alert.view->removeSelf();
    // Brings back the newest alert left. If a hidden, older one was closed, the back one is
    // already visible and nothing changes.
    if (!alerts_.empty() && alerts_.back().view) alerts_.back().view->isVisible = true;
    // Called last, when the list is consistent again, so the listener may itself show or close
    // alerts.
    if (alert.listener) alert.listener(event);
    return true;
}

// Index 0 goes with a cancel, as real buttons count from 1.
bool NativeUi::cancelAlert(AlertHandle handle) {
    return close(handle, AlertEvent{AlertEvent::Action::Cancelled, 0});
}

// Copies, oldest first; the last entry is the alert on show.
std::vector<AlertInfo> NativeUi::alerts() const {
    std::vector<AlertInfo> out;
    for (const Alert& a : alerts_) out.push_back(a.info);
    return out;
}

// Acts on the newest alert, the one not hidden under another.
bool NativeUi::pressAlertButton(int index) {
    if (alerts_.empty()) return false;
    return pressAlertButton(alerts_.back().info.handle, index);
}

// An index out of range leaves the alert open: with two buttons, 0 and 3 return false.
bool NativeUi::pressAlertButton(AlertHandle handle, int index) {
    auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const Alert& a) { return a.info.handle == handle; });
    if (it == alerts_.end() || index < 1 || index > static_cast<int>(it->info.buttons.size())) return false;
    return close(handle, AlertEvent{AlertEvent::Action::Clicked, index});
}

// ---- activity indicator ----

void NativeUi::setActivityIndicator(bool shown) {
    // The group pointer is the whole state. Calls do not nest: after two shows, one hide removes
    // it.
    if (shown == static_cast<bool>(indicator_)) return;
    if (!shown) {
        indicator_->removeSelf();
        indicator_.reset();
        return;
    }
    const float w = widget::contentWidth(), h = widget::contentHeight();
    indicator_ = Group::create();
    indicator_->name = "activity-indicator";
    indicator_->insert(widget::modalBackdrop(Color{0, 0, 0, 0}));
    indicator_->insert(widget::panel(w / 2 - 80, h / 2 - 80, 160, 160, Color{0, 0, 0, 160}, 16));
    auto spinner = Spinner::create(w / 2 - 50, h / 2 - 50, 100);
    spinner->start();
    indicator_->insert(spinner);
    ensureTopLayer();
    topLayer()->insert(indicator_);
}

bool NativeUi::activityIndicatorShown() const { return static_cast<bool>(indicator_); }

// ---- social-sharing popup ----

bool NativeUi::canShowSocialPopup(const std::string& service) const { return !service.empty(); }

// Unlike alerts, a popup already open is not hidden when another is shown.
uint64_t NativeUi::showSocialPopup(SocialOptions options, SocialListener listener) {
    Social social;
    social.info = SocialPopupInfo{nextId_++, std::move(options)};
    social.listener = std::move(listener);
    social.view = buildSocialView(social);
    ensureTopLayer();
    topLayer()->insert(social.view);
    socials_.push_back(std::move(social));
    return socials_.back().info.id;
}

std::shared_ptr<Group> NativeUi::buildSocialView(const Social& social) {
    const float w = widget::contentWidth(), h = widget::contentHeight();
    const float panelW = 560, panelH = 520, x0 = (w - panelW) / 2, y0 = (h - panelH) / 2;
    const SocialOptions& o = social.info.options;
    auto view = Group::create();
    view->name = "social-popup";
    view->insert(widget::modalBackdrop(Color{0, 0, 0, 120}));
    view->insert(widget::panel(x0, y0, panelW, panelH, Color{250, 250, 252, 250}, 20));
    view->insert(widget::label(o.service, w / 2, y0 + 24, 32, Color{0, 0, 0, 255}, true, panelW - 40,
                               widget::Align::Center));
    view->insert(widget::label(o.message, x0 + 30, y0 + 90, 26, Color{20, 20, 20, 255}, false, panelW - 60));
    // Addresses and pictures share one running row position: one of each lands at y0 + 300 and y0
    // + 334.
    float y = y0 + 300;
    for (const auto& url : o.urls) {
        view->insert(widget::label(url, x0 + 30, y, 22, Color{0, 90, 200, 255}, false, panelW - 60));
        y += 34;
    }
    for (const auto& image : o.images) {
        view->insert(widget::label(image, x0 + 30, y, 22, Color{90, 90, 90, 255}, false, panelW - 60));
        y += 34;
    }
    uint64_t id = social.info.id;
    const float buttonY = y0 + panelH - 88;
    view->insert(widget::button("Cancel", x0, buttonY, panelW / 2, 88, [this, id] { closeSocial(id, "cancelled"); }));
    view->insert(widget::button("Post", x0 + panelW / 2, buttonY, panelW / 2, 88, [this, id] { closeSocial(id, "sent"); }));
    return view;
}

// Works in the same order as close() for alerts; the action text reaches the listener unchanged.
bool NativeUi::closeSocial(uint64_t id, const std::string& action) {
    auto it = std::find_if(socials_.begin(), socials_.end(), [&](const Social& s) { return s.info.id == id; });
    if (it == socials_.end()) return false;
    Social social = std::move(*it);
    socials_.erase(it);
    if (social.view) social.view->removeSelf();
    if (social.listener) social.listener(SocialEvent{action, social.info.options.service});
    return true;
}

std::vector<SocialPopupInfo> NativeUi::socialPopups() const {
    std::vector<SocialPopupInfo> out;
    for (const Social& s : socials_) out.push_back(s.info);
    return out;
}

// Answers the newest popup; false when none is open.
bool NativeUi::answerSocialPopup(const std::string& action) {
    if (socials_.empty()) return false;
    return closeSocial(socials_.back().info.id, action);
}

// ---- addresses ----

void NativeUi::openUrl(const std::string& url) { browser().open(url); }

std::vector<std::string> NativeUi::openedUrls() const { return appEvents().openedUrls(); }

void NativeUi::resetForTesting() {
    // Views are detached before the records go, since the layer would still hold them. Listeners
    // are not called, and the counter runs on, so old handles match nothing new.
    for (auto& a : alerts_)
        if (a.view) a.view->removeSelf();
    alerts_.clear();
    for (auto& s : socials_)
        if (s.view) s.view->removeSelf();
    socials_.clear();
    setActivityIndicator(false);
    // Addresses it opened outside the app are recorded with the app's events.
    appEvents().clearOpenedUrls();
}

} // namespace eng
