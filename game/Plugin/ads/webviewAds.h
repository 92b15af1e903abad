#pragma once
// The web-view adapter `webviewAds` (services "nend" and "applipromotion"): advert pages in web
// views of a slot's rectangle (banners and icon adverts), and the rewarded video through the
// browser. A tap on an advert opens its target outside the game and puts a fresh advert in its place.
// Events: name "webviewAds" with phase "showed" / "prepared" / "fail" and ads_type = the slot;
// type "webviewAds" with name "reward" or "failed" for a rewarded video.
#include <map>
#include <memory>
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/web_view.h"

class WebviewAds : public EventObject {
public:
    static constexpr const char* kSessionFile = "session_id.txt";

    WebviewAds();
    ~WebviewAds() override;

    // pages: slot -> address
    void init(const eng::Json& pages);
    void show(const std::string& slot, const eng::Json& options = eng::Json::object());
    void prepare(const std::string& slot);
    void unreveal(const std::string& slot);
    void reveal(const std::string& slot);
    void remove(const std::string& slot);
    void showRewardedVideo(const std::string& page);
    // Checks a return address of the rewarded-video page; rewards once per session.
    void endedRewardedVideo(const std::string& url);

    bool wallToggle() const { return wallToggle_; }
    const eng::Json& pages() const { return pages_; }
    const eng::Json& option() const { return option_; }
    std::shared_ptr<eng::WebView> viewOf(const std::string& slot) const;

private:
    // The link handler of every web view: false refuses the request.
    bool onRequest(const std::string& slot, const eng::WebViewEvent& event);
    void removeView(const std::string& slot);
    void showVideoWithoutBrowser();

    eng::Json pages_ = eng::Json::object();
    eng::Json option_ = eng::Json::object();
    std::map<std::string, std::weak_ptr<eng::WebView>> views_;
    bool wallToggle_ = false;
    int appListener_ = 0;
    Lifetime life_;
};

WebviewAds& webviewAds();
