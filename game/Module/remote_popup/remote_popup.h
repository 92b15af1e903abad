#pragma once
// Popups the server describes: a list of elements (pictures, texts, rectangles, web areas, requests
// and actions) shown together once every picture they need has been downloaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Module/object/lifetime.h"
#include "eng/app.h"
#include "eng/input.h"
#include "eng/display_object.h"
#include "eng/json.h"
#include "eng/web_view.h"

// Fetches a popup description from the URL (a text) and shows it once every element is ready.
void showRemotePopup(const eng::Json& url);

// The account's `id` and `token` that the popup's requests to our own server carry (a map holding
// them, or nothing). Set at boot, so the popup knows nothing of the account model.
void setPopupCredentials(std::function<eng::Json()> credentials);

// The library's second request routine: retries like the request client and, on a 200 reply,
// builds the popup from the reply before the usual reply checks.
void networkRequest2(const std::string& url, const eng::Json& fields);

// The popup builder (`ResourceManeger`).
class ResourceManager : public std::enable_shared_from_this<ResourceManager> {
public:
    // Starts a popup from its decoded description; nothing when it is not a non-empty JSON list.
    static std::shared_ptr<ResourceManager> build(const eng::Json& description);
    // Popups being built or on screen.
    static const std::vector<std::shared_ptr<ResourceManager>>& open();


    // Removes the popup (and any web area) and brings back the adverts it took down.
    void close();
    bool isShown() const { return shown_; }
    bool isClosed() const { return closed_; }
    const std::shared_ptr<eng::Group>& group() const { return group_; }

private:
    struct Element {
        eng::Json settings;
        std::string type;
        int pendingDownloads = 0;
        bool ready() const { return pendingDownloads == 0; }
    };

    ResourceManager() = default;
    void start(eng::Json list);
    void onFrame();
    void display(const Element& element);
    void finishBuild();
    void runActions(const eng::Json& actions);
    // The tap listener of an element's releaseAction ("close", or a list of actions).
    std::function<bool(const eng::TapEvent&)> releaseListener(const eng::Json& action);
    void closeGroup();
    void closeWeb();

    void addImage(const eng::Json& settings);
    void addText(const eng::Json& settings);
    void addRect(const eng::Json& settings);
    void addWeb(const eng::Json& settings);
    void sendUrl(const eng::Json& settings);

    std::vector<Element> elements_;
    size_t next_ = 0;
    std::shared_ptr<eng::Group> group_;
    std::vector<std::weak_ptr<eng::WebView>> webViews_;
    eng::FrameHandle frameListener_;
    // The popup's downloads, frames, animations, taps and requests stop when it closes.
    Lifetime life_;
    bool shown_ = false;
    bool closed_ = false;
    eng::Json hiddenAds_ = eng::Json::object();  // slot -> options, taken down while the popup is up
};

// Where a popup picture lives: "http://" pictures in the temporary folder under their basename,
// "local://" ones among the shipped files.
struct PopupImageSource {
    std::string name;
    bool downloaded = false;
};
PopupImageSource popupImageSource(const std::string& image);
