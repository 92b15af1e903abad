#pragma once
// The home screen's display: the phase's puzzle under its cards, the status bar, the footer with
// its tap areas, the fever and share buttons with their labels, the photo badge, the shop button
// and the flower counter; the fever badge while a fever runs and the rose burst after a raise tap.
// Taps become "play_view-tapEventListener" with the control's value.
#include <memory>
#include <optional>
#include <string>

#include "Controller/badge.h"
#include "Controller/puzzle.h"
#include "Controller/status.h"
#include "Module/number/number.h"
#include "Module/object/scene_base.h"
#include "eng/display_object.h"
#include "eng/input.h"
#include "eng/text_object.h"

class PlayView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "play_view-tapEventListener";
    static constexpr const char* kCreateFinish = "play_view-create-finish";
    static constexpr const char* kFeverTag = "fever";
    static constexpr int kRoses = 4;
    static constexpr int64_t kHeartFadeOut = 300;

    // The label texts.
    static const char* const kFeverAvailable;
    static const char* const kFeverRecovering;  // followed by the time
    static const char* const kFeverRunning;     // followed by "还有 " and the time
    static const std::string kShareAvailable;   // three characters, a NUL and 15 blanks
    static const char* const kShareCooling;     // followed by the time
    static const char* const kShareDeveloped;

    // Builds the screen and returns its group; nothing when it exists already.
    std::shared_ptr<eng::Group> create();
    // Stops following the counters, removes the screen, then the fever badge.
    void destroy();

    // Redraws the labels whose argument is given: -1 for the available form, or a time text.
    void updateTimer(const std::optional<eng::Json>& fever, const std::optional<eng::Json>& share = std::nullopt);
    void showHeart();
    void hideHeart();
    void showFever();
    void hideFever();
    // Redraws the photo badge's number from is_share and hides it.
    void updatePhoto();
    // The raise button stops (and starts again) reporting taps.
    void lockGrowth();
    void unlockGrowth();

    std::shared_ptr<Puzzle> puzzle() const { return puzzle_.lock(); }
    std::shared_ptr<StatusBar> status() const { return status_.lock(); }
    std::shared_ptr<NumberImage> growthText() const { return growthText_.lock(); }
    std::shared_ptr<eng::TextObject> feverText() const { return feverText_.lock(); }
    std::shared_ptr<eng::TextObject> twitterText() const { return twitterText_.lock(); }
    std::shared_ptr<Badge> photoBadge() const { return photoText_.lock(); }
    std::shared_ptr<eng::Group> feverBadge() const { return feverGroup_.lock(); }
    std::shared_ptr<eng::Group> heartBurst() const { return emitterGroup_.lock(); }
    std::shared_ptr<eng::DisplayObject> control(const std::string& value) const;
    // F: the vertical centre of the footer.
    static float footerCentre();

private:
    void tapEventListener(const std::string& value);
    // `modelHundler`: the listener on the counters melo and growth.
    void modelHandler(const Event& event);
    void attachTap(const std::shared_ptr<eng::DisplayObject>& object, const std::string& value);
    void replaceLabel(std::weak_ptr<eng::Group> group, std::weak_ptr<eng::TextObject>& label, const std::string& text,
                      float size);
    void startRose(int index, std::shared_ptr<eng::DisplayObject> previous);

    std::weak_ptr<eng::Group> feverTextGroup_, twitterTextGroup_, feverGroup_, emitterGroup_;
    std::weak_ptr<Puzzle> puzzle_;
    std::weak_ptr<StatusBar> status_;
    std::weak_ptr<NumberImage> growthText_;
    std::weak_ptr<eng::TextObject> feverText_, twitterText_;
    std::weak_ptr<Badge> photoText_;
    std::weak_ptr<eng::DisplayObject> growthArea_;
    std::vector<std::pair<std::string, std::weak_ptr<eng::DisplayObject>>> controls_;
    eng::ListenerHandle growthTap_;
    // The rose burst lives above the screen, outside the view's group.
    Lifetime burst_;
};

PlayView& play_view();
