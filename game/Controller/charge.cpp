#include "Controller/charge.h"

#include "Controller/charge_dialogs.h"
#include "Controller/director.h"
#include "Controller/game_services.h"
#include "Controller/point.h"
#include "Controller/review.h"
#include "Controller/save.h"
#include "Controller/sound.h"
#include "Model/charge_model.h"
#include "Model/shop_model.h"
#include "Model/account.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Plugin/ads/ads.h"
#include "Plugin/transaction/transaction.h"
#include "View/charge_view.h"
#include "View/tutorial_view.h"
#include "eng/app_events.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/native_ui.h"

namespace {

const char* const kReasonNotEnough = "Fatal error item is not enough";
const char* const kReasonAlreadyPurchased = "Fatal error already purchased";
const char* const kReasonInvalidDealToken = "Fatal error invalid deal token";


bool onPhone() {
    const std::string& platform = eng::device().platformName();
    return platform == "Android" || platform == "iPhone OS";
}

int64_t nowSeconds() { return eng::clock().epochSeconds(); }

struct Slot {
    const char* name;
    float x, y, width, height;
};

} // namespace

charge::~charge() {
    if (appListener_) eng::appEvents().removeListener(appListener_);
}

void charge::listen(EventObject& source, void (charge::*handler)(const Event&)) {
    onScreen().listen(source, [this, handler](const Event& e) { (this->*handler)(e); });
}

void charge::after(int64_t ms, std::function<void()> action) { onScreen().after(ms, std::move(action)); }

void charge::willHide(const eng::SceneEvent&) { leave(); }

void charge::willShow(const eng::SceneEvent&) {
    // Listeners.
    listen(shop_model(), &charge::onModel);
    listen(charge_model(), &charge::onModel);
    listen(game_services::tutorialEvents(), &charge::onTutorial);
    listen(charge_view(), &charge::onView);
    listen(review(), &charge::onReview);
    listen(game_services::adsEvents(), &charge::onAds);
    appListener_ = eng::appEvents().addListener([this](const eng::AppEvent& e) { onApp(static_cast<int>(e.type)); });

    // A fresh count, the view and the field.
    collectionCount_ = 1;
    pending_ = Pending::None;
    spendsOut_ = 0;
    if (auto group = charge_view().create()) view()->insert(group);
    charge_model().init();
    charge_model().startTimer();

    // The stage, the hearts and the spend credentials.
    stage_ = director().getStage();
    shop_model().consumeInit();
    showModal();

    // Adverts.
    const int phase = save::storyPhase();
    if (phase > account::adsStage()) showAdverts();

    // The review prompt, asked again from the phase after the one it was closed in.
    const int answered = save::review();
    if (answered != 1 && std::abs(answered) < phase && phase >= 2) after(kReviewDelayMs, [] { review().show(); });

    // Analytics and music.
    game_services::logEvent("charge");
    sound().switchLoop(sound().charge);

    // The tutorial.
    const int tutorial = save::tutorial();
    if (tutorial == 1) {
        game_services::showTutorialChargePage1();
        director().adsUnreveal();
    } else if (tutorial == 2) {
        director().adsUnreveal();
    }

    // The plain share record of the share buttons.
    std_share_option = shareRecord("std", "sc.php");
    std_share_option.erase("service");
}

void charge::leave() {
    if (onPhone()) scheduleReminder();
    charge_model().stopTimer();
    charge_view().destroy();
    review().remove();
    removeAdverts();
    // The listeners and delayed calls registered through onScreen() end right after this.
    if (appListener_) eng::appEvents().removeListener(appListener_);
    appListener_ = 0;
    sound().stop(sound().loopPlayer);
    sound().loopPlayer.reset();
}

eng::Json charge::shareRecord(const std::string& type, const std::string& page) const {
    eng::Json record = game_services::shareRecord(type, stage_, page);
    record["service"] = "twitter";
    return record;
}

void charge::showAdverts() {
    const float W = g::W, H = g::H;
    const bool banner = account::bannerAds();
    const Slot slots[] = {
        {banner ? "charge_footer" : "charge_icon_home", 0, H - 100, W, banner ? 100.0f : 135.0f},
        {"icon_top_left", 15, 220, 135, 135},
        {"icon_top_center", W / 2 - 60, 220, 135, 135},
        {"icon_top_right", W - 135, 220, 135, 135},
        {"icon_center_right", W - 135, (H - 310) / 2 + 90, 135, 135},
        {"icon_center_left", 15, (H - 310) / 2 + 90, 135, 135},
        {"icon_bottom_left", 15, H - 315, 135, 135},
        {"icon_bottom_center", W / 2 - 60, H - 315, 135, 135},
        {"icon_bottom_right", W - 135, H - 315, 135, 135},
        {"marlo_ads_right", W - 135, 120, 135, 135},
    };
    const bool shifted = eng::device().platformName() != "Android";
    for (const Slot& slot : slots) {
        const bool moves = shifted && std::string(slot.name) != "charge_footer";
        game_services::showAdvert(slot.name, {{"x", slot.x - (moves ? 10 : 0)},
                                                {"y", slot.y - (moves ? 20 : 0)},
                                                {"width", slot.width},
                                                {"height", slot.height},
                                                {"service", "nend"}});
    }
}

void charge::removeAdverts() {
    for (const char* slot : {"icon_top_left", "icon_top_center", "icon_top_right", "icon_center_right",
                             "icon_center_left", "icon_bottom_left", "icon_bottom_center", "icon_bottom_right",
                             "charge_footer", "charge_icon_home", "marlo_ads_right"})
        game_services::removeAdvert(slot);
}

void charge::scheduleReminder() {
    const int wait = charge_model().getRecoverTime();
    if (wait >= kReminderThreshold) game_services::scheduleReminder("charge", wait);
}

void charge::openPage(const std::string& page) { eng::nativeUi().openUrl(g::urlBase + page); }

void charge::tell(const charge_dialogs::Dialog& dialog) {
    eng::nativeUi().showAlert(dialog.title, dialog.message, dialog.buttons);
}

void charge::ask(const charge_dialogs::Dialog& dialog, Pending pending) {
    pending_ = pending;
    eng::nativeUi().showAlert(dialog.title, dialog.message, dialog.buttons,
                              onScreen().guard([this](const eng::AlertEvent& e) {
                                  if (e.action == eng::AlertEvent::Action::Clicked && e.index == 1) firstButton();
                              }));
}

// ---- Replies of the models ----

void charge::onModel(const Event& event) {
    const eng::Json& data = event["data"];
    auto member = [&](const char* name) { return data.is_object() && data.contains(name) ? data[name] : eng::Json(); };
    if (event.name == ShopModel::kConsumeInit) {
        hideModal();
        consumeCount_ = member("consume_count");
        dealToken_ = member("deal_token");
    } else if (event.name == ShopModel::kConsumeUnmanaged) {
        const eng::Json result = member("result");
        const eng::Json reason = member("reason");
        game_services::logEvent("consumeUnmanaged",
                                  {{"result", result}, {"reason", reason.is_string() ? reason : eng::Json("")}});
        // The loading layer stays while another spend is out: it is why "回家" waits.
        if (spendsOut_ > 0) --spendsOut_;
        if (spendsOut_ == 0) hideModal();
        if (result == "success") {
            // The reply settles the record of the token its request carried, not the one this
            // screen holds now.
            const eng::Json& sent = event["deal_token"];
            const std::string used = sent.is_string() ? sent.get<std::string>() : std::string();
            if (sent == dealToken_) {
                dealToken_ = member("next_deal_token");
                consumeCount_ = member("consume_count");
            }
            // Marked first: a kill before the record is gone then refills the field at the next
            // start-up instead of asking the server for the heart back. A record that cannot be
            // marked is no longer this spend's to refill: it was restored, or it will be.
            if (transaction::markRefillOwed(used)) {
                tell(charge_dialogs::heartUsed);
                charge_model().fullCharge();
                transaction::destroy(used);
            } else {
                tell(transaction::hasRecord(used) ? charge_dialogs::heartReturnsLater : charge_dialogs::heartReturned);
            }
        } else if (reason == kReasonNotEnough) {
            tell(charge_dialogs::heartsShort);
        } else if (reason == kReasonAlreadyPurchased) {
            tell(charge_dialogs::spendFailed);
        } else if (reason == kReasonInvalidDealToken && event["deal_token"] == dealToken_) {
            // The token was retired by a restore (the journal's replay at start-up raced this
            // visit's get-item): fetch the open one, so the next spend can go.
            shop_model().consumeInit();
        }
    } else if (event.name == ShopModel::kShare) {
        hideModal();
        tell(member("result") == "success" ? charge_dialogs::heartGranted : charge_dialogs::alreadyShared);
    } else if (event.name == ChargeModel::kFullChargeFinish) {
        tell(charge_dialogs::refilled);
    }
}

// ---- The field ----

void charge::onView(const Event& event) {
    if (event.name == ChargeView::kTouchEvent) collect(event);
    else if (event.name == ChargeView::kTapEvent) tap(event["value"].is_string() ? event["value"].get<std::string>() : "");
}

void charge::collect(const Event& event) {
    sound().play(sound().heart);
    charge_view().remove(event.target.lock());
    melo().increment(1);
    save::setRecoveryTime(nowSeconds());
    ChargeModel& model = charge_model();
    model.potionNum -= 1;
    model.savePotion();
    if (model.potionNum < model.potionLimit) model.startTimer();
    if (collectionCount_ % kInterstitialEvery == 0 && save::storyPhase() > account::adsStage()) director().createAds(1);
    ++collectionCount_;
    // The dialog opens with the next frame: the touch that collected the last flower is followed
    // by its tap, which would otherwise land on the dialog's buttons.
    if (model.potionNum == 0) after(0, [this] { askFieldEmpty(); });
    if (save::tutorial() == 1) {
        save::setTutorial(2);
        game_services::hideTutorial();
        after(kTutorialPage3DelayMs, [] { game_services::showTutorialChargePage2(); });
    }
}

void charge::askFieldEmpty() {
    const auto& d = charge_dialogs::fieldEmpty;
    eng::nativeUi().showAlert(d.title, d.message, d.buttons, onScreen().guard([this](const eng::AlertEvent& e) {
        if (e.action != eng::AlertEvent::Action::Clicked) return;
        if (e.index == 1) {
            if (account::hearts() > 0) ask(charge_dialogs::spendConfirmFieldEmpty, Pending::Spend);
            else ask(charge_dialogs::noHeartsFieldEmpty, Pending::Shop);
        } else if (e.index == 2) {
            if (g::isDeveloped) tell(charge_dialogs::placeholderFieldEmpty);
            else openPage("store.php");
        }
    }));
}

void charge::tap(const std::string& value) {
    if (value == "back") {
        // Not while a spend is out: its reply refills this field, and the loading layer says so.
        if (spendsOut_ > 0) return;
        director().createAds(4);
        eng::scenes().removeAll();
        eng::scenes().gotoScene(kHomeScene);
    } else if (value == "consume") {
        if (account::hearts() > 0) ask(charge_dialogs::spendConfirm, Pending::Spend);
        else ask(charge_dialogs::noHearts, Pending::Shop);
    } else if (value == "share") {
        pending_ = Pending::CapShare;
        if (g::isDeveloped) raiseFlowerLimit(kShareCap, Bonus::Share);
        else ask(charge_dialogs::capShare, Pending::CapShare);
    } else if (value == "review") {
        if (g::isDeveloped) raiseFlowerLimit(kReviewCap, Bonus::Review);
        else if (save::review() <= 0) review().show();
        else openPage("sc.php");
    } else if (value == "store") {
        if (!g::isDeveloped && save::review() <= 0) review().show();
        else openPage("sc.php");
    } else if (value == "charge") {
        if (g::isDeveloped) charge_model().fullCharge();
        else if (account::recoverType() == "reward") ask(charge_dialogs::video, Pending::Video);
        else if (save::chargeShare() + save::chargeDiff() <= nowSeconds())
            ask(charge_dialogs::refillShare, Pending::RefillShare);
        else ask(charge_dialogs::refillWait, Pending::RefillShare);
    } else if (value == "twitter") {
        game_services::twitter(std_share_option);
    } else if (value == "line") {
        game_services::line(std_share_option);
    } else if (value == "play") {
        if (g::isDeveloped) tell(charge_dialogs::placeholder);
        else openPage("store.php");
    }
}

void charge::firstButton() {
    const Pending choice = pending_;
    if (choice != Pending::Video) pending_ = Pending::None;
    switch (choice) {
    case Pending::CapShare: {
        eng::Json record = shareRecord("charge", "sc.php");
        after(kShareDelayMs, [this, record] {
            game_services::post(record, [this] { after(kCapDelayMs, [this] { raiseFlowerLimit(kShareCap, Bonus::Share); }); });
        });
        break;
    }
    case Pending::Spend:
        spendHeart();
        break;
    case Pending::Shop:
        eng::scenes().showOverlay("shop");
        break;
    case Pending::RefillShare: {
        eng::Json record = shareRecord("recover", "scheme.php");
        after(kShareDelayMs, [record] {
            game_services::post(record, [] {
                save::setChargeShare(nowSeconds());
                charge_model().fullCharge();
            });
        });
        break;
    }
    case Pending::Video:
        game_services::showRewardedVideo();
        break;
    case Pending::None:
        break;
    }
}

void charge::spendHeart() {
    if (!(account::hearts() > 0)) {
        tell(charge_dialogs::notEnough);
        return;
    }
    const std::string token = dealToken_.is_string() ? dealToken_.get<std::string>() : std::string();
    if (dealToken_.is_null() || transaction::isRestoring(token)) {
        // No token yet (the get-item reply is out), or the start-up's replay is settling it.
        tell(charge_dialogs::spendNotReady);
        return;
    }
    if (transaction::isSettled(token)) {
        // Settled by that replay since this visit got it: the open token is fetched again.
        tell(charge_dialogs::spendNotReady);
        shop_model().consumeInit();
        return;
    }
    if (!transaction::ownsJournal()) {
        tell(charge_dialogs::journalBusy);
        return;
    }
    showModal();
    const eng::Json id = transaction::new_(consumeCount_);
    const int written = transaction::save(id, dealToken_);
    // A second spend with the same token keeps the first record and still goes out (the server
    // decides); with no record on disk at all (a token that is not a plain name, a failed write)
    // the spend does not leave.
    if (written != 0 && !transaction::hasRecord(token)) {
        hideModal();
        tell(charge_dialogs::spendNotSaved);
        return;
    }
    ++spendsOut_;
    shop_model().consumeUnmanaged(ShopModel::kUnmanagedProductId, id, dealToken_, onScreen().guard([this] {
        // The request gave up; its record waits for the next start-up.
        if (spendsOut_ > 0) --spendsOut_;
    }));
}

void refillField() {
    charge_model().reload();
    charge_model().fullCharge();
}

void charge::raiseFlowerLimit(int cap, Bonus bonus) {
    tell(charge_dialogs::capRaised);
    ChargeModel& model = charge_model();
    save::setPotionLimit(std::max(cap, save::potionLimit()));
    if (bonus == Bonus::Share) save::setTwitterBonus();
    else save::setReview(1);
    charge_view().changeStatus();
    model.reload();
    model.stopTimer();
    model.init();
    model.startTimer();
}

// ---- Review prompt, tutorial, ads and the application ----

void charge::onReview(const Event& event) {
    if (event.name == Review::kShow) {
        game_services::hideAdverts();
    } else if (event.name == Review::kRemove) {
        game_services::displayAdverts();
    } else if (event.name == Review::kTapEvent) {
        if (event["value"] == "review") {
            review().remove();
            is_review = true;
            openPage("sc.php");
        } else if (event["value"] == "close") {
            save::setReviewQuietly(-save::storyPhase());
            review().remove();
        }
    }
}

void charge::onTutorial(const Event& event) {
    if (event.name != TutorialView::kTapEvent || event["value"] != "tutorial3") return;
    save::setTutorial(3);
    game_services::hideTutorial();
    eng::scenes().removeAll();
    eng::scenes().gotoScene(kHomeScene);
}

// A rewarded video's "reward" refills the field from boot on (refillField), whether or not
// this screen is open when the player comes back.
void charge::onAds(const Event& event) {
    if (event.name == Ads::kClosed) game_services::prepareRewardedVideo();
}

void charge::onApp(int type) {
    switch (static_cast<eng::AppEvent::Type>(type)) {
    case eng::AppEvent::Type::Suspend:
        suspendTime_ = eng::clock().epochMillis();
        break;
    case eng::AppEvent::Type::Resume:
        if (suspendTime_ && is_review && eng::clock().epochMillis() - *suspendTime_ > kReviewAbsenceMs) {
            is_review = false;
            suspendTime_.reset();
            raiseFlowerLimit(kReviewCap, Bonus::Review);
            save::setReviewQuietly(1);
            review().remove();
        }
        break;
    case eng::AppEvent::Type::Exit:
        scheduleReminder();
        break;
    case eng::AppEvent::Type::OpenUrl:
        break;
    }
}

void registerChargeScene() {
    eng::scenes().registerScene(charge::kName, [] { return std::make_unique<charge>(); });
}
