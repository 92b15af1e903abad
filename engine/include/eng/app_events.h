#pragma once
// Application events: suspend, resume, exit, and the app being opened through an address.
// On the desktop suspend and resume are the window being minimised or losing focus and coming back.
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct AppEvent {
    enum class Type { Suspend, Resume, Exit, OpenUrl };
    Type type;
    std::string url;  // for OpenUrl
};

class AppEvents {
public:
    static AppEvents& instance();
    using Listener = std::function<void(const AppEvent&)>;
    // Returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);
    void dispatch(const AppEvent& event);
    // Addresses the app has been asked to open outside itself (the desktop records them).
    void openUrl(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    void clearOpenedUrls() { opened_.clear(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    std::vector<std::string> opened_;
    int nextId_ = 1;
};

inline AppEvents& appEvents() { return AppEvents::instance(); }

} // namespace eng
