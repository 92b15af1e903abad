#pragma once
// The gathering screen: flowers float on the field and a touch collects one (the field loses it,
// the gathered flowers `melo` gain it). When the field runs low it offers a refill by a recovery
// heart (spent through the deal journal), by a rewarded video or by a share, and two one-time
// rewards that raise the flower cap (25 for a review, 30 for a share). It also hosts the review
// prompt, tutorial pages 2 and 3, its advert slots and the "charge" reminder.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Module/object/scene_base.h"
#include "eng/json.h"

namespace charge_dialogs {
struct Dialog;
}

class charge : public SceneBase {
public:
    static constexpr const char* kName = "charge";
    static constexpr const char* kHomeScene = "play";
    static constexpr int kReviewCap = 25;
    static constexpr int kShareCap = 30;
    static constexpr int kInterstitialEvery = 20;
    static constexpr int kReminderThreshold = 200;  // seconds
    static constexpr int64_t kReviewAbsenceMs = 10000;
    static constexpr int64_t kShareDelayMs = 500;
    static constexpr int64_t kCapDelayMs = 500;
    static constexpr int64_t kReviewDelayMs = 300;
    static constexpr int64_t kTutorialPage3DelayMs = 800;

    // Which dialog the next first-button press belongs to.
    enum class Pending { None, CapShare, Spend, Shop, RefillShare, Video };

    ~charge() override;

    // Raises the flower cap (never lowers it), marks the reward's save key and redraws the field.
    void raiseFlowerLimit(int cap, const std::string& key);
    // Spends one heart through the journal, or shows the not-enough dialog without hearts.
    void spendHeart();

    // For tests: the spend credentials and the collection count of this visit.
    const eng::Json& dealToken() const { return dealToken_; }
    const eng::Json& consumeCount() const { return consumeCount_; }
    int collectionCount() const { return collectionCount_; }

private:
    void willShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void leave();
    void listen(EventObject& source, void (charge::*handler)(const Event&));
    void after(int64_t ms, std::function<void()> action);

    void onView(const Event& event);
    void onModel(const Event& event);
    void onReview(const Event& event);
    void onTutorial(const Event& event);
    void onAds(const Event& event);
    void onApp(int type);

    void collect(const Event& event);
    void tap(const std::string& value);
    void firstButton();
    void ask(const charge_dialogs::Dialog& dialog, Pending pending);
    void tell(const charge_dialogs::Dialog& dialog);
    void askFieldEmpty();
    void showAdverts();
    void removeAdverts();
    void scheduleReminder();
    void openPage(const std::string& page);
    eng::Json shareRecord(const std::string& type, const std::string& page) const;

    int collectionCount_ = 1;
    Pending pending_ = Pending::None;
    eng::Json consumeCount_, dealToken_;
    // Spend requests sent from this visit whose reply has not come (nor their final failure).
    int spendsOut_ = 0;
    std::optional<int64_t> suspendTime_;
    int stage_ = 1;
    eng::Json std_share_option;

    // The platform's application events are not an event object: their listener is removed by hand.
    int appListener_ = 0;
};

void registerChargeScene();
// Refills the flower field whether or not the gathering screen is open (the stock is read from the
// save file first): a journal record owed its refill, a rewarded video that ended elsewhere.
void refillField();
