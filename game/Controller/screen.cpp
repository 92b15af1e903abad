/*
 * Runs the scene that shows the prologue or a story chapter and records what finishing it changes.
 * Entering the scene attaches listeners and then triggers a save reload, whose event makes route
 * choose between prologue and home. Taps reported by the two views turn pages; their finished
 * events advance the saved progress. The ways out meet in goHome, which lets only the first
 * request through.
 */
#include "Controller/screen.h"

#include "Controller/director.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/game_services.h"
#include "Controller/save.h"
#include "Controller/sound.h"
#include "Model/puzzle_model.h"
#include "Model/screen_model.h"
#include "Module/library/reader.h"
#include "View/prologue_view.h"
#include "View/screen_view.h"

namespace {
const char* const kHome = "play";
}

void screen::didShow(const eng::SceneEvent&) { sound().switchLoop(sound().story); }

void screen::willShow(const eng::SceneEvent& event) {
    const eng::Json& params = event.params;
    // Cleared on each entry, so an id from an earlier showing cannot select a chapter when none is
    // passed now.
    id_.reset();
    first_ = false;
    if (params.is_object()) {
        if (auto id = integerOf(params.value("id", eng::Json()))) id_ = static_cast<int>(*id);
        first_ = params.value("first", false) == true;
    }
    chapterEnded_ = false;
    leaving_ = false;

    onScreen().listen(playerInfo(), [this](const Event&) { route(); });
    onScreen().listen(prologue_view(), [this](const Event& e) { onPrologue(e); });
    onScreen().listen(screen_view(), [this](const Event& e) { onStory(e); });

    // The event this sends is what first calls route(), so the listeners above have to be attached
    // before it.
    playerInfo().reload();
    view()->insert(screen_view().init());
    screen_model().init();
    if (id_) screen_model().set(*id_);
}

void screen::willHide(const eng::SceneEvent&) {
    prologue_view().destroy();
    screen_view().destroy();
    sound().switchLoop(sound().home);
}

void screen::route() {
    // Runs on each announced save change, not just on entry. When create() gives no group, the
    // page count is left as it is.
    if (!save::prologueRead()) {
        if (auto group = prologue_view().create()) {
            view()->insert(group);
            prologuePage_ = 1;
        }
    } else if (!id_) {
        goHome();
    }
}

void screen::onPrologue(const Event& event) {
    if (event.name == PrologueView::kTapEvent) {
        const std::string value = event["value"].is_string() ? event["value"].get<std::string>() : "";
        if (value == "next") {
            ++prologuePage_;
            prologue_view().moveStory();
        } else if (value == "popup") {
            prologue_view().revealPage(prologuePage_);
        }
    } else if (event.name == PrologueView::kGotoStoryFinished && !id_) {
        finishPrologue();
    }
}

void screen::finishPrologue() {
    // This write announces a reload, on which route() finds the prologue read and heads home.
    // goHome defers the scene change, so the resets below still get written.
    save::setPrologueRead();
    save::setTutorial(0);
    save::setStoryPhase(save::kFirstPhase);
    // Set directly instead of through decrement, so no growth event is sent; save() stores the
    // value.
    growth().point = 0;
    growth().save();
    playerInfo().save();
}

void screen::onStory(const Event& event) {
    if (event.name == ScreenView::kTapEvent) {
        const std::string value = event["value"].is_string() ? event["value"].get<std::string>() : "";
        if (value == "popup" && event["params"].is_number())
            screen_view().revealPage(event["params"].get<int>());
        else if (value == "next")
            screen_view().moveStory();
        else if (value == "ended")
            goHome();
    } else if (event.name == ScreenView::kGotoStoryFinished) {
        finishChapter();
    }
}

void screen::finishChapter() {
    // Keeps a repeated finished event from advancing the phase a second time.
    if (chapterEnded_) return;
    chapterEnded_ = true;
    // A chapter shown without being newly reached leaves nothing to move on: back home.
    if (!first_) {
        goHome();
        return;
    }
    // Finishing phase 3 stores 4 and prepares a fresh phase. Finishing 11 stores 12, which skips
    // that setup and shows the closing popup; an "ended" tap then leads home.
    const int phase = std::min(save::storyPhase() + 1, save::kFinishedPhase);
    save::setStoryPhase(phase);
    save::setStoryView(phase);
    game_services::logEvent("clear", {{"stage", phase}});
    if (phase < save::kFinishedPhase) {
        growth().point = 0;
        growth().save();
        save::setStageShared(true);
        save::setShortStory(save::kFirstStep);
        puzzle_model().reset();
        // The limit is not part of what the counter saves, so it has to be set for the new phase
        // here.
        growth().limit = Director::growthLimit(phase);
        goHome({{"new_stage", true}});
    } else {
        screen_view().showPopup();
    }
}

void screen::goHome(const eng::Json& params) {
    // Several paths can ask to leave; the first one decides the parameters and later ones are
    // ignored.
    if (leaving_) return;
    leaving_ = true;
    // Deferred through a timer so the scene is not removed while one of its own handlers is still
    // running. The parameters are captured by copy because the caller's object is gone by then.
    onScreen().after(0, [params] {
        eng::scenes().removeAll();
        eng::scenes().gotoScene(kHome, params);
    });
}

void registerScreenScene() {
    eng::scenes().registerScene(screen::kName, [] { return std::make_unique<screen>(); });
}
