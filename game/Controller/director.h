#pragma once
// The director: the progression tables the whole game reads (growth thresholds per step and the
// order in which the nine puzzle cards of a phase go), the capped stage for look-ups, the dice for
// interstitial adverts, the screen capture for photo shares, hiding and restoring adverts around
// full-screen popups, the move to the next chapter and the server-switched test mode.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Module/object/object.h"
#include "eng/json.h"

namespace eng {
class DisplayObject;
}

// What the game needs from the ads hub. The hub installs its functions with Director::setAdsHub
// at boot; without one every call only writes a debug line.
struct AdsHubLink {
    std::function<void(const std::string& slot)> show;
    // slot -> options of every advert shown at the moment
    std::function<eng::Json()> showingAds;
    std::function<void(const std::string& slot)> unreveal;
    std::function<void(const std::string& slot, const eng::Json& options)> reveal;
};

class Director : public EventObject {
public:
    static constexpr const char* kNextFinish = "director-next-finish";  // id = the story phase
    static constexpr int kPhases = 11;
    static constexpr int kSteps = 10;
    static constexpr int kPieces = 9;
    // storyTime[p - 1][j - 1]: growth total at which step j of phase p is reached; step 10 completes
    // the phase and is the growth counter's limit.
    static const std::array<std::array<int, kSteps>, kPhases> storyTime;
    // puzzlePosition[p - 1][j - 1]: the cell (1-9, reading order) revealed at step j of phase p.
    static const std::array<std::array<int, kPieces>, kPhases> puzzlePosition;

    // The save key storyPhase (1 when absent), capped at 11.
    int getStage() const;
    // Entry `step` (1-10) of the stage's storyTime row; nothing outside the table.
    static std::optional<int> storyTimeAt(int stage, int step);
    static std::optional<int> puzzlePositionAt(int stage, int step);
    // The growth limit of a stage: the last entry of its storyTime row.
    static int growthLimit(int stage);

    // 1 in n chances (a draw of 1-100 that is a multiple of n) of asking for the interstitial, when
    // the account's `interstitial` is below storyPhase.
    void createAds(std::optional<int> n);
    // Saves a picture of the group as "share.jpg" in the documents folder; true when written.
    bool saveImage(const std::shared_ptr<eng::DisplayObject>& group);
    void adsUnreveal();
    void adsReveal();
    // "director-next-finish" with id = storyPhase.
    void next();
    // Applies the test mode when g::isTested is on.
    void init();

    const eng::Json& rememberedAds() const { return rememberedAds_; }
    void setAdsHub(AdsHubLink link);
    const AdsHubLink& adsHub() const { return adsHub_; }

    static constexpr const char* kShareImage = "share.jpg";
    static constexpr int kTestGrowthStep = 500;

    Director();

private:
    AdsHubLink adsHub_;
    eng::Json rememberedAds_ = eng::Json::object();
};

Director& director();

// The boot steps of the progression objects, run by the start scene right after the save file is
// loaded: the flower counter, the puzzle state, and the growth counter with the limit of the
// current stage (3 points a tap).
void bootProgression();
