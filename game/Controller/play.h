#pragma once
// The home scene: raise taps turn flowers into growth, each growth threshold of the phase releases
// a puzzle card and its side story, the last one hands over to the phase's chapter. It also runs
// the fever (double growth for 120 s, back an hour after it began), the shares that bring fever
// back or start one, the share offers that earn a heart, the tutorial's first and last pages and
// the links to the gathering screen, the album, the shop and the app wall.
//
// Parameters: none, or {new_stage: true} right after a chapter was read for the first time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/home_dialogs.h"
#include "View/screen_view.h"
#include "Module/object/scene_base.h"
#include "eng/json.h"

class play : public SceneBase {
public:
    static constexpr const char* kName = "play";
    static constexpr int64_t kShareDelay = 500;        // between accepting a share dialog and posting
    static constexpr int64_t kPhotoDialogDelay = 100;  // between the capture and the photo dialog
    static constexpr int64_t kShareLabelDelay = 1000;  // before the share label shows "available"
    static constexpr int64_t kFeverRecovery = 3600;
    static constexpr int64_t kShareRecovery = 1800;

    // The scene's own operations.
    void startFever();
    void offerStageShare();
    void offerDailyShare();
    void requestShareReward(const std::string& type);

    int stage() const { return stage_; }
    int boarder() const { return boarder_; }
    std::optional<int> ssCount() const { return ss_count_.page(); }

private:
    void willShow(const eng::SceneEvent& event) override;
    void didShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void enter(const eng::Json& params);
    void listen();
    void showAds();
    void onView(const Event& event);
    void onStoryView(const Event& event);
    void onTutorial(const Event& event);
    void onGrowth(const Event& event);
    void onTimers(const Event& event);
    void onPiece();
    void onShareReward(const Event& event);
    void onAccount();
    void onDirector(const Event& event);
    void raise();
    void tapFever();
    void tapTwitter();
    void tapPhoto();
    void openAppWall(const DialogText& placeholder);
    void goTo(const std::string& scene);
    // A dialog whose buttons run the handlers (1-based); nothing runs once the scene has left.
    void dialog(const DialogText& text, std::vector<std::function<void()>> handlers = {});

    int stage_ = 1;
    int boarder_ = 0;
    StoryPopupPager ss_count_;  // the line number of the open side-story popup
    eng::Json params_;
    eng::Json share_option_, std_share_option_, ss_share_option_;
    std::function<void()> stageShareReward_, dailyShareReward_;
    bool revealing_ = false;
    bool completing_ = false;
};

void registerPlayScene();

// The heart reward of the share offer in progress has been requested (`is_published`).
extern bool is_published;
