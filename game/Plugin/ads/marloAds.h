#pragma once
// The house-ads adapter `marloAds` (service "marlo"): the maker's own promotion pages as a wall that
// slides in, an affiliate panel over a dark backdrop, and an interstitial framed by a picture with
// a close button. Events: type "marloAds", phase "showed" or "closed", name = the kind.
#include <memory>
#include <string>
#include <vector>

#include "Module/object/object.h"
#include "eng/display_object.h"
#include "eng/json.h"
#include "eng/web_view.h"

class MarloAds : public EventObject {
public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;  // centre and size
    };

    // pages: kind ("wall", "affiliate", "interstitial") -> address
    void init(const eng::Json& pages);
    void show(const std::string& kind, const eng::Json& options = eng::Json::object());
    void remove(const std::string& kind);
    void showAffiliate(const eng::Json& options = eng::Json::object());
    void showInterstitial(const eng::Json& options = eng::Json::object());
    // Both close their form (removeAffiliate the panel opened last); removeInterstitial returns
    // true so it can end a tap.
    bool removeInterstitial();
    void removeAffiliate();

    bool is_shown_interstitial() const { return is_shown_interstitial_; }
    const Rect& interstitialRect() const;
    const eng::Json& pages() const { return pages_; }
    // What is on screen (tests look at and tap them).
    std::shared_ptr<eng::WebView> wallView() const { return wall_.lock(); }
    // The affiliate panel opened last (several can be open).
    std::shared_ptr<eng::WebView> affiliateView() const;
    std::shared_ptr<eng::WebView> interstitialView() const { return interstitialWeb_.lock(); }
    std::shared_ptr<eng::Group> interstitialGroup() const { return interstitialGroup_.lock(); }
    std::shared_ptr<eng::Group> affiliateGroup() const;

private:
    void showWall(const eng::Json& options);
    void closeWall(bool slide);
    void closeAffiliate(const std::weak_ptr<eng::Group>& panel);
    void dispatchPhase(const char* phase, const std::string& kind);
    std::string pageOf(const std::string& kind) const;

    eng::Json pages_ = eng::Json::object();
    bool is_shown_interstitial_ = false;
    // x, y, width, height given by earlier shows; the rest follows the screen (W/2, H/2 + 75, 600, 500).
    eng::Json interstitialOverrides_ = eng::Json::object();
    mutable Rect interstitialRect_;
    std::weak_ptr<eng::WebView> wall_;
    struct Affiliate {
        std::weak_ptr<eng::Group> group;
        std::weak_ptr<eng::WebView> web;
    };
    std::vector<Affiliate> affiliates_;  // open panels, in the order they opened
    std::weak_ptr<eng::WebView> interstitialWeb_;
    std::weak_ptr<eng::Group> interstitialGroup_;
};

MarloAds& marloAds();
