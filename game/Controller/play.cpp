/*
 * Connects the home screen's view with the saved progress, the point counters and the two timers.
 * enter() attaches the listeners before it initialises the timers, then resumes a fever that still
 * has time left. From there taps and events reach the handlers, which save the new state first or
 * alongside the view's update. A growth threshold travels from onGrowth() through the board's
 * piece to onPiece() and the story popup, and onStoryView() reopens growth when the popup closes.
 * Dialogs, delays and posts run their callbacks through onScreen(), which ties them to the scene.
 */
#include "Controller/play.h"

#include "Controller/director.h"
#include "Controller/piece.h"
#include "Controller/point.h"
#include "Controller/game_services.h"
#include "Controller/save.h"
#include "Controller/sound.h"
#include "Controller/watch.h"
#include "Model/account.h"
#include "Model/screen_model.h"
#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "View/play_view.h"
#include "View/screen_view.h"
#include "View/tutorial_view.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/native_ui.h"

bool is_published = false;

namespace {
const char* const kStory = "screen";

int64_t now() { return eng::clock().epochSeconds(); }

// A value that is not a string becomes an empty one, which matches none of the names compared in
// the handlers, so such an event is ignored.
std::string text(const eng::Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// The scene the player came from. While this scene is about to appear the scene manager may still
// name the scene being left as its current one.
std::string previousScene() {
    const std::string current = eng::scenes().currentName();
    return current != play::kName ? current : eng::scenes().getPrevious();
}
}  // namespace

// Button indices count from 1, so index 2 runs handlers[1]. A button beyond the list or with a
// null handler only closes the dialog. A negative index turns into a huge size_t and fails the
// range check as well.
void play::dialog(const DialogText& text, std::vector<std::function<void()>> handlers) {
    eng::nativeUi().showAlert(text.title, text.message, text.buttons,
                              onScreen().guard([handlers = std::move(handlers)](const eng::AlertEvent& event) {
                                  if (event.action != eng::AlertEvent::Action::Clicked) return;
                                  const size_t i = static_cast<size_t>(event.index);
                                  if (i >= 1 && i <= handlers.size() && handlers[i - 1]) handlers[i - 1]();
                              }));
}

void play::willShow(const eng::SceneEvent& event) { enter(event.params); }

void play::didShow(const eng::SceneEvent&) { sound().switchLoop(sound().home); }

void play::enter(const eng::Json& params) {
    // Left set from an earlier visit, revealing_ would make onGrowth() ignore each threshold and
    // completing_ would block the hand-over to the chapter.
    revealing_ = completing_ = false;
    // The timers' reference moments.
    share_timer().boarder_time = save::feverShare();
    fever_timer().boarder_time = save::feverTime();
    // Listeners; the view, captured for the photo share.
    listen();
    // Anything but an object is replaced by an empty one, because the lookup of new_stage below
    // needs an object to fall back on its default.
    params_ = params.is_object() ? params : eng::Json::object();
    if (auto group = play_view().create()) {
        view()->insert(group);
        director().saveImage(group);
    }
    // The phase's thresholds.
    stage_ = director().getStage();
    growth().limit = Director::growthLimit(stage_);
    // When the phase has no threshold for the saved step, the growth limit takes its place.
    boarder_ = Director::storyTimeAt(stage_, save::shortStory()).value_or(growth().limit);
    // The story view supplies the side-story popup.
    view()->insert(screen_view().init());
    ss_count_.reset();
    // The timers' init events arrive at once (onTimers).
    share_timer().init();
    fever_timer().init();
    // A fever found running goes on for the seconds it has left.
    if (save::fevering())
        startFever();
    else if (now() < save::feverTime() + kFeverRecovery)
        save::setFeverRecovering(true);
    // Adverts; analytics.
    if (save::storyPhase() > account::adsStage()) showAds();
    game_services::logEvent("play");
    // The tutorial's first and last pages.
    const int tutorial = save::tutorial();
    if (tutorial == 0 || tutorial == 3) {
        if (tutorial == 0)
            tutorial_view().showTutorialCharge();
        else
            tutorial_view().showTutorialGrowth();
        // The counterpart adsReveal() follows in onTutorial() when the last page is tapped. The
        // first page leaves for the charge scene instead.
        director().adsUnreveal();
    }
    // Every phase finished: the whole picture.
    if (director().getStage() < save::storyPhase())
        if (auto board = play_view().puzzle()) board->removeAll();
    // The share options.
    if (params_.value("new_stage", false) == true) {
        // The record must be filled before the offer is made, since accepting the dialog posts
        // this member.
        share_option_ = game_services::shareRecord("clear", stage_);
        share_option_["service"] = "twitter";
        offerStageShare();
    }
    std_share_option_ = game_services::shareRecord("std", stage_);
    ss_share_option_ = game_services::shareRecord("ss", stage_);
    // The interstitial's chance, unless the story scene opened the screen.
    if (previousScene() != kStory) director().createAds(3);
}


void play::showAds() {
    const float W = g::W, H = g::H;
    const bool android = eng::device().platformName() == "Android";
    auto rect = [&](const char* slot, float x, float y, float w, float h, bool shifted) {
        // Outside Android the icon slots move 10 left and 20 up: the left icon goes from x 15 to 5
        // and from y H - 315 to H - 335. The footer banner keeps its place on both.
        if (shifted && !android) x -= 10, y -= 20;
        game_services::showAdvert(slot, {{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"service", "nend"}});
    };
    if (account::bannerAds())
        rect("footer", 0, H - 100, W, 100, false);
    else
        rect("icon_home", 0, H - 100, W, 135, true);
    rect("play_icon_left", 15, H - 315, 135, 135, true);
    rect("play_icon_right", W - 270, H - 315, 270, 135, true);
}

// Each source has one handler, which sorts its events by name. Both timers share onTimers(), which
// is why that method compares against the event names of each timer. This has to run before the
// timers' init(), or their first events would find no listener.
void play::listen() {
    auto add = [this](EventObject& source, ListenerFunction handler) { onScreen().listen(source, std::move(handler)); };
    add(play_view(), [this](const Event& e) { onView(e); });
    add(screen_view(), [this](const Event& e) { onStoryView(e); });
    add(tutorial_view(), [this](const Event& e) { onTutorial(e); });
    add(shop_model(), [this](const Event& e) { onShareReward(e); });
    add(growth(), [this](const Event& e) { onGrowth(e); });
    add(user_model(), [this](const Event& e) {
        if (e.name == UserModel::kInitListener) onAccount();
    });
    add(director(), [this](const Event& e) { onDirector(e); });
    add(share_timer(), [this](const Event& e) { onTimers(e); });
    add(fever_timer(), [this](const Event& e) { onTimers(e); });
    add(pieceModule(), [this](const Event& e) {
        if (e.name == piece::kUnlockFinish) onPiece();
    });
}

void play::willHide(const eng::SceneEvent&) {
    play_view().destroy();
    // The bottom slot is either the footer or icon_home, depending on bannerAds() at the time it
    // was shown. Both names are removed here, so the choice need not be remembered.
    for (const char* slot : {"footer", "icon_home", "play_icon_left", "play_icon_right", "interstitial"})
        game_services::removeAdvert(slot);
}

void play::goTo(const std::string& scene) {
    eng::scenes().removeAll();
    eng::scenes().gotoScene(scene);
}

// --- taps ---------------------------------------------------------------------------------------

void play::onView(const Event& event) {
    if (event.name != PlayView::kTapEvent) return;
    const std::string value = text(event["value"]);
    // The shop opens as an overlay, while charge and story go through goTo(), which removes all
    // scenes before it changes to the new one. A value not listed here does nothing.
    if (value == "growth") raise();
    else if (value == "charge") goTo("charge");
    else if (value == "story") goTo("album");
    else if (value == "shop") eng::scenes().showOverlay("shop");
    else if (value == "ads") openAppWall(home_dialogs::placeholderAds());
    else if (value == "fever") tapFever();
    else if (value == "twitter") tapTwitter();
    else if (value == "photo") tapPhoto();
}

void play::raise() {
    // A point counter without a value counts as 0 flowers and leads to the dialog. There the first
    // button goes to the charge scene, the second to the app wall, and the third only closes.
    if (melo().point.value_or(0) > 0) {
        // Once every chapter has been read a tap still spends a flower, without growth.
        if (director().getStage() >= save::storyPhase()) growth().autoIncrement();
        play_view().showHeart();
        melo().decrement(1);
        return;
    }
    dialog(home_dialogs::noFlowers(),
           {[this] { goTo("charge"); }, [this] { openAppWall(home_dialogs::placeholderRaise()); }, nullptr});
}

void play::openAppWall(const DialogText& placeholder) {
    if (g::isDeveloped)
        dialog(placeholder);
    else
        eng::nativeUi().openUrl(g::urlBase + "store.php");
}

// --- growth, pieces and the side-story popup -----------------------------------------------------

void play::onGrowth(const Event& event) {
    if (event.name == growth().eventName(Point::kUpdateFinish)) {
        const int64_t point = growth().point.value_or(0);
        const int step = save::shortStory();
        // Nothing happens while an earlier card is still being revealed, below the threshold, or
        // once the steps have run past the pieces. With boarder_ at 50, 49 points return here and
        // 50 release the card.
        if (revealing_ || point < boarder_ || step > Director::kPieces) return;
        // Set before the release, so growth updates that arrive during the animation or the popup
        // cannot release a second card. onStoryView() clears it.
        revealing_ = true;
        play_view().lockGrowth();
        sound().play(sound().open);
        auto board = play_view().puzzle();
        auto cell = Director::puzzlePositionAt(stage_, step);
        if (board && cell)
            board->release(*cell);
        else
            onPiece();  // no card to show: the step's side story follows at once
    } else if (event.name == growth().eventName(Point::kOverFinish)) {
        if (completing_) return;
        // A repeated over event must not start a second white-out, as each one ends in
        // director().next(). The hand-over continues in onDirector() when the director reports
        // that it has finished.
        completing_ = true;
        save::setStoryView(save::storyPhase());
        screen_view().showWhiteOut([] { director().next(); });
    } else if (event.name == growth().eventName(Point::kFeverCounting)) {
        play_view().updateTimer(event["time"]);
    } else if (event.name == growth().eventName(Point::kFeverFinish)) {
        // The flags change from running to recovering here, and the fever timer, stopped by
        // startFever(), takes over again to count down the 3600 s. The recovery time is set before
        // the timer starts so that the countdown uses it.
        save::setFeverRecovering(true);
        save::setFevering(false);
        fever_timer().setRecoverTime(kFeverRecovery);
        fever_timer().startTimer();
        play_view().hideFever();
    }
}

void play::onPiece() {
    // All pieces announce on one shared object, so a finish that belongs to no reveal of this
    // scene is dropped.
    if (!revealing_) return;
    director().adsUnreveal();
    const int step = save::shortStory();
    // The next threshold is taken from the step after the one just released: after step 3,
    // boarder_ holds the time of step 4. If there is none, it becomes the growth limit. revealing_
    // stays set, because the side story is still to come.
    boarder_ = Director::storyTimeAt(stage_, step + 1).value_or(growth().limit);
    screen_model().setSS(save::storyPhase(), step);
    screen_model().updateSS();
}

void play::onStoryView(const Event& event) {
    // The pager sees each event first, and a true result means it has dealt with it.
    if (ss_count_.handle(event, ss_share_option_)) return;
    if (event.name == ScreenView::kHideStoryPopupFinish) {
        director().adsReveal();
        // The bar is brought up to the current points before growth is unlocked, and revealing_
        // falls last, so the next threshold can count only after the popup has closed.
        if (auto bar = play_view().status()) bar->reload(static_cast<double>(growth().point.value_or(0)));
        play_view().unlockGrowth();
        revealing_ = false;
    }
}

void play::onDirector(const Event& event) {
    if (event.name != Director::kNextFinish) return;
    eng::scenes().removeAll();
    // Passes on the chapter id that the director reported, which ends the path begun by the over
    // event in onGrowth().
    eng::scenes().gotoScene(kStory, {{"id", event["id"]}, {"first", true}});
}

// --- fever -------------------------------------------------------------------------------------

void play::tapFever() {
    const bool recovering = save::feverRecovering();
    const bool running = save::fevering();
    // Recovery is tested first, so it wins if both flags are set. Only with neither set does a tap
    // begin a new fever.
    if (recovering) {
        dialog(home_dialogs::recovering());
    } else if (running) {
        dialog(home_dialogs::feverRunning());
    } else {
        // startFever() asks the timer how much time is left, so the new start must be in place
        // before the call. The saved copy lets enter() restore the same moment on a later visit.
        save::setFeverTime(now());
        fever_timer().boarder_time = now();
        startFever();
    }
}

void play::startFever() {
    // Serves a new fever and a resumed one alike. With 70 s left, growth() runs the fever for 70
    // s. With 0, a negative number or no value the fever counts as over and the recovery begins.
    const int64_t left = fever_timer().getDiff().value_or(0);
    if (left > 0) {
        // A running fever is counted by growth(), which reports through kFeverCounting. The timer
        // is stopped so that two countdowns do not write to the same label.
        fever_timer().stopTimer();
        growth().fever(static_cast<double>(left));
        play_view().showFever();
        save::setFevering(true);
        game_services::logEvent("fever");
    } else {
        save::setFeverRecovering(true);
        save::setFevering(false);
        fever_timer().startTimer();
        play_view().hideFever();
    }
}

// The first argument of updateTimer() carries the fever time and the second the share time, so
// share events pass nullopt first. A time of -1 is sent when a wait is over.
void play::onTimers(const Event& event) {
    const std::string& name = event.name;
    if (name == fever_timer().eventName(Watch::kInitProcess)) {
        // The timer counts only while no fever is running, for the same reason that startFever()
        // stops it.
        if (save::fevering())
            fever_timer().stopTimer();
        else
            fever_timer().startTimer();
    } else if (name == fever_timer().eventName(Watch::kInitFinish)) {
        // During init this comes before the recovery check in enter(), which can set the flag
        // again. For a fever begun at 1000 and no longer running, enter() sets it at 4599 but not
        // at 4600.
        save::setFeverRecovering(false);
        play_view().updateTimer(eng::Json(-1));
    } else if (name == fever_timer().eventName(Watch::kCounting)) {
        play_view().updateTimer(event["time"]);
    } else if (name == fever_timer().eventName(Watch::kUpdate)) {
        save::setFeverRecovering(false);
        fever_timer().stopTimer();
        play_view().updateTimer(eng::Json(-1));
    } else if (name == share_timer().eventName(Watch::kInitProcess)) {
        share_timer().startTimer();
    } else if (name == share_timer().eventName(Watch::kInitFinish)) {
        onScreen().after(kShareLabelDelay, [] { play_view().updateTimer(std::nullopt, eng::Json(-1)); });
    } else if (name == share_timer().eventName(Watch::kCounting)) {
        play_view().updateTimer(std::nullopt, event["time"]);
    } else if (name == share_timer().eventName(Watch::kUpdate)) {
        share_timer().stopTimer();
        play_view().updateTimer(std::nullopt, eng::Json(-1));
    }
}

// --- shares ------------------------------------------------------------------------------------

void play::tapTwitter() {
    // The comparison is strict: after a share at 1000 the offer is still closed at 2800 and opens
    // at 2801.
    auto offerApplies = [] { return !g::isDeveloped && now() - save::feverShare() > kShareRecovery; };
    const bool offer = offerApplies();
    // The offer is judged twice. The result at the tap chooses the dialog and marks the record,
    // while a fresh check after the post decides on the reward. Since the reward saves the current
    // time, a second completion right after it would find the offer closed.
    auto post = [this, offer, offerApplies] {
        eng::Json record = game_services::shareRecord("recover", stage_);
        record["service"] = "twitter";
        if (offer) record["recover"] = true;
        game_services::twitter(record, onScreen().guard([this, offerApplies] {
            if (!offerApplies()) return;
            save::setFeverShare(now());
            share_timer().boarder_time = now();
            // Ends the recovery without starting a fever: with the flag cleared, the next tap on
            // fever passes the recovery check in tapFever().
            save::setFeverRecovering(false);
            fever_timer().stopTimer();
            play_view().updateTimer(eng::Json(-1));
            dialog(home_dialogs::feverBack(), {[] { share_timer().startTimer(); }});
        }));
    };
    dialog(offer ? home_dialogs::feverBackOffer() : home_dialogs::plainShare(),
           {[this, post] { onScreen().after(kShareDelay, post); }, nullptr});
}

void play::tapPhoto() {
    // enter() has already saved a picture. This one replaces the earlier look with the view as it
    // is at the tap.
    if (auto group = play_view().group()) director().saveImage(group);
    onScreen().after(kPhotoDialogDelay, [this] {
        // Used for the dialog and the record, then asked again after the post, because the answer
        // may have changed while the player was posting.
        auto rewardApplies = [] { return !g::isDeveloped && save::isShare() == 1; };
        const bool reward = rewardApplies();
        auto post = [this, reward, rewardApplies] {
            eng::Json record = game_services::shareRecord("fever", stage_);
            record["service"] = "twitter";
            record["image"] = {{"filename", Director::kShareImage}, {"dir", "documents"}};
            if (reward) record["fever"] = true;
            game_services::twitter(record, onScreen().guard([this, rewardApplies] {
                if (!rewardApplies()) return;
                // Unlike the plain share, this reward starts a fever at once, even during a
                // recovery. The start moment is therefore renewed and the recovery flag cleared
                // before startFever() reads the time left.
                save::setFeverTime(now());
                fever_timer().boarder_time = now();
                save::setFeverRecovering(false);
                fever_timer().stopTimer();
                play_view().updateTimer(eng::Json(-1));
                // The day's share is recorded before updatePhoto(), so the photo button is
                // refreshed after the change.
                game_services::saveDailyShare();
                startFever();
                play_view().updatePhoto();
            }));
        };
        dialog(reward ? home_dialogs::photoReward() : home_dialogs::plainPhoto(),
               {[this, post] { onScreen().after(kShareDelay, post); }, nullptr});
    });
}

void play::offerStageShare() {
    if (g::isDeveloped) return;
    dialog(home_dialogs::phaseClearOffer(), {[this] {
                                                // Marked as soon as the player accepts, before the
                                                // post has been made.
                                                save::setStageShared(true);
                                                // The reward name is built now and captured, so the
                                                // delay and the post cannot change it. Phase 3 gives
                                                // avatar3.
                                                const std::string type = "avatar" + std::to_string(save::storyPhase());
                                                // Accepting an offer opens the way for one reward
                                                // request. requestShareReward() closes it again.
                                                is_published = false;
                                                onScreen().after(kShareDelay, [this, type] {
                                                    game_services::post(share_option_, onScreen().guard([this, type] {
                                                        requestShareReward(type);
                                                    }));
                                                });
                                            },
                                            nullptr});
}

void play::onAccount() {
    const int today = eng::clock().localDate();
    if (!account::incentiveOn() || save::beganTime() >= today) return;
    // The day is saved before the offer appears, so another account event on the same day stops at
    // the check above, whether the player accepted or not.
    save::setBeganTime(today);
    offerDailyShare();
}

void play::offerDailyShare() {
    if (g::isDeveloped) return;
    dialog(home_dialogs::dailyOffer(), {[this] {
                                           // Uses the day that onAccount() has just saved, so the
                                           // reward name differs from one day to the next.
                                           const std::string type =
                                               "login_share" + std::to_string(save::beganTime());
                                           is_published = false;
                                           onScreen().after(kShareDelay, [this, type] {
                                               game_services::post(std_share_option_, onScreen().guard([this, type] {
                                                   requestShareReward(type);
                                               }));
                                           });
                                       },
                                       nullptr});
}

void play::requestShareReward(const std::string& type) {
    if (is_published) return;
    // The modal goes up before the request, so a reply that arrives within share() already finds
    // it to hide. It stays until onShareReward() receives the answer.
    showModal();
    shop_model().share(type);
    is_published = true;
}

void play::onShareReward(const Event& event) {
    if (event.name != ShopModel::kShare) return;
    hideModal();
    const eng::Json& data = event["data"];
    // Success may be reported in the phase or in the result field of the data. The type check
    // comes first, because the field can be looked up only in an object. Each other outcome leads
    // to the second dialog.
    const bool granted = text(event["phase"]) == "success" ||
                         (data.is_object() && text(data.value("result", eng::Json())) == "success");
    dialog(granted ? home_dialogs::heartGranted() : home_dialogs::alreadyShared());
}

// --- tutorial ------------------------------------------------------------------------------------

void play::onTutorial(const Event& event) {
    if (event.name != TutorialView::kTapEvent) return;
    const std::string value = text(event["value"]);
    if (value == "tutorial1") {
        // Saved before leaving, since enter() shows the first page for as long as the value is 0.
        save::setTutorial(1);
        tutorial_view().hideTutorial();
        goTo("charge");
    } else if (value == "tutorial4") {
        // With 4 saved, enter() shows neither tutorial page on later visits.
        save::setTutorial(4);
        tutorial_view().hideTutorial();
        director().adsReveal();
    }
}

// Hands the scene manager a factory, so no scene is built at registration. It has to run before
// the first change to this scene.
void registerPlayScene() {
    eng::scenes().registerScene(play::kName, [] { return std::make_unique<play>(); });
}
