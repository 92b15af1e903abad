#pragma once
// Native dialogs drawn by the engine: alerts, the activity indicator, the social-sharing popup,
// and opening an address outside the app. They live on the engine's top layer, which is kept as
// the stage's last child, above everything the game draws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/display_object.h"

namespace eng {

struct AlertEvent {
    enum class Action { Clicked, Cancelled };
    Action action = Action::Clicked;
    int index = 0;  // the pressed button, 1 for the first; 0 when cancelled
};
using AlertListener = std::function<void(const AlertEvent&)>;

struct AlertHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AlertHandle&) const = default;
};

struct AlertInfo {
    AlertHandle handle;
    std::string title, message;
    std::vector<std::string> buttons;
};

struct SocialOptions {
    std::string service;               // "twitter" ...
    std::string message;
    std::vector<std::string> images;   // picture paths
    std::vector<std::string> urls;
    std::string tags;                  // tag text for services that take one
};

struct SocialEvent {
    std::string action;   // "sent", "cancelled" or "failed"
    std::string service;
};
using SocialListener = std::function<void(const SocialEvent&)>;

struct SocialPopupInfo {
    uint64_t id = 0;
    SocialOptions options;
};

class NativeUi {
public:
    static NativeUi& instance();

    // Shows a modal alert with up to three buttons (more are dropped, none gives one "OK").
    // The listener runs after the alert has closed, so it may open another one.
    AlertHandle showAlert(const std::string& title, const std::string& message,
                          std::vector<std::string> buttons, AlertListener listener = {});
    // Closes an alert without a button; its listener gets Cancelled.
    bool cancelAlert(AlertHandle handle);
    // Open alerts, the bottom one first.
    std::vector<AlertInfo> alerts() const;
    // Presses button index (1-based) of the topmost alert; false when none is open or no such button.
    bool pressAlertButton(int index);
    bool pressAlertButton(AlertHandle handle, int index);

    // The platform's activity indicator: a spinner over the screen that takes all input while shown.
    void setActivityIndicator(bool shown);
    bool activityIndicatorShown() const;

    // The social-sharing popup. The listener gets "sent" or "cancelled" once the player (or a test) answers.
    bool canShowSocialPopup(const std::string& service) const;
    uint64_t showSocialPopup(SocialOptions options, SocialListener listener);
    std::vector<SocialPopupInfo> socialPopups() const;
    // Answers the topmost popup; false when none is open.
    bool answerSocialPopup(const std::string& action);

    // Opens an address outside the app (recorded; see appEvents().openedUrls()).
    void openUrl(const std::string& url);
    std::vector<std::string> openedUrls() const;

    std::shared_ptr<Group> topLayer();
    // Puts the top layer on top of the stage and hands it to the frame loop, which keeps it there.
    void ensureTopLayer();

    void resetForTesting();

private:
    struct Alert {
        AlertInfo info;
        AlertListener listener;
        std::shared_ptr<Group> view;
    };
    struct Social {
        SocialPopupInfo info;
        SocialListener listener;
        std::shared_ptr<Group> view;
    };
    bool close(AlertHandle handle, AlertEvent event);
    bool closeSocial(uint64_t id, const std::string& action);
    std::shared_ptr<Group> buildAlertView(const Alert& alert);
    std::shared_ptr<Group> buildSocialView(const Social& social);

    std::shared_ptr<Group> layer_;
    std::vector<Alert> alerts_;
    std::vector<Social> socials_;
    std::shared_ptr<Group> indicator_;
    uint64_t nextId_ = 1;
};

inline NativeUi& nativeUi() { return NativeUi::instance(); }

} // namespace eng
