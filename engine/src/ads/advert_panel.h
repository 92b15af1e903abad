#pragma once
// How the desktop advert stand-ins look: a framed panel marked "广告", a countdown, a close control.
#include <functional>
#include <memory>
#include <string>

#include "eng/display_object.h"

namespace eng::adStandIn {

struct AdvertLook {
    std::string headline;   // what the advert advertises
    std::string detail;     // a second line
    Color accent{224, 96, 126, 255};
};

// A banner of the size at (x, y): a tinted strip with the "广告" mark; tapping it runs onClick.
std::shared_ptr<Group> bannerView(float x, float y, float w, float h, const AdvertLook& look,
                                  std::function<void()> onClick);
// A full-screen advert over a dark backdrop: the framed panel, a countdown line and, once
// showClose is called, a close control in the panel's top-right corner.
class FullScreenAdvert {
public:
    FullScreenAdvert(const AdvertLook& look, std::function<void()> onClick, std::function<void()> onClose);
    const std::shared_ptr<Group>& view() const { return view_; }
    void setCountdown(const std::string& text);
    void showClose();
    bool closeShown() const { return closeShown_; }
    float panelX() const { return panelX_; }
    float panelY() const { return panelY_; }
    float panelW() const { return panelW_; }
    float panelH() const { return panelH_; }

private:
    std::shared_ptr<Group> view_;
    std::shared_ptr<Group> countdown_;
    std::function<void()> onClose_;
    bool closeShown_ = false;
    float panelX_ = 0, panelY_ = 0, panelW_ = 0, panelH_ = 0;
};

} // namespace eng::adStandIn
