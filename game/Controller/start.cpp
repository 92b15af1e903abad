#include "Controller/start.h"

#include "Controller/charge_dialogs.h"
#include "Controller/director.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/watch.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/ksutil/ksutil.h"
#include "Module/print/print.h"
#include "Plugin/transaction/transaction.h"
#include "View/start_view.h"
#include "eng/clock.h"
#include "eng/log.h"
#include "eng/native_ui.h"

namespace {


// The last growth threshold of a phase (the tenth entry of the director's storyTime row).
std::optional<double> lastThresholdOf(int phase) {
    auto last = Director::storyTimeAt(phase, Director::kSteps);
    return last ? std::optional<double>(*last) : std::nullopt;
}

double saveNumber(const char* key, double fallback) { return savedNumber(key).value_or(fallback); }

// The growth counter's points (the save key "growth" until the counter has started).
double growthPoints() {
    if (auto points = growth().point) return static_cast<double>(*points);
    return saveNumber("growth", 0);
}

// The text of a cached uid or token (a number is written as the server sent it).
std::string fieldText(const eng::Json& value) {
    if (value.is_null()) return {};
    return value.is_string() ? value.get<std::string>() : ksutil::my_tostring(value);
}

// A second window on the same documents folder leaves the first one's journal alone and spends
// nothing; it says so once a run.
void tellJournalBusy() {
    static bool told = false;
    if (told) return;
    told = true;
    const auto& d = charge_dialogs::journalBusy;
    eng::nativeUi().showAlert(d.title, d.message, d.buttons);
}

} // namespace

void start::willShow(const eng::SceneEvent&) {
    onScreen().listen(user_model(), [this](const Event& event) {
        if (event.name == kInitEvent) onInit();
    });
    movedOn_ = false;
    if (auto group = start_view().create()) view()->insert(group);
    boot();
}

void start::willHide(const eng::SceneEvent&) { start_view().destroy(); }

void start::boot() {
    // 1. The spend journal's folder.
    if (!existsDirectory(transaction::dir)) createDirectory(transaction::dir);

    // 2. The cached account.
    std::string uid, token;
    if (auto cached = user_model().readCache(); cached && cached->is_object()) {
        g::userData = *cached;
        uid = fieldText(cached->value("uid", eng::Json()));
        token = fieldText(cached->value("token", eng::Json()));
    }

    // 3. The save file, then the flower counter and the puzzle state;
    // 4. the growth counter with its step (3 a tap) and the current phase's last threshold as limit.
    playerInfo().init();
    bootProgression();

    // 5. The daily photo-share chance opens again on a new day.
    if (eng::clock().localDate() > saveNumber("share_date", 0)) playerInfo().set("is_share", 1);

    // 6. Sign in, or sign up a new player.
    if (!uid.empty() && !token.empty())
        user_model().init(uid, token);
    else
        user_model().register_();
}

eng::Json start::storyParams() {
    const double phase = saveNumber("storyPhase", 1);
    const double viewed = saveNumber("storyView", 1);
    if (phase > 1 && phase > viewed) {
        auto threshold = lastThresholdOf(static_cast<int>(phase) - 1);
        if (threshold && *threshold <= growthPoints()) return {{"id", phase}, {"first", true}};
    }
    return nullptr;
}

void start::onInit() {
    // At every arrival: the director's init (test mode), then the replay of the spend journal.
    director().init();
    if (transaction::ownsJournal()) transaction::check();
    else tellJournalBusy();
    const eng::Json params = storyParams();
    if (movedOn_) return;
    movedOn_ = true;
    // The cached account answers while this scene is still appearing; the scene change waits for
    // the next frame so it never runs inside another one.
    onScreen().after(0, [this, params] { moveOn(params); });
}

void start::moveOn(const eng::Json& params) {
    eng::scenes().removeAll();
    if (!eng::scenes().isRegistered(kNextScene)) {
        eng::logWarning(std::string("start: the scene \"") + kNextScene + "\" is not registered; staying on the launch picture (params " +
                        params.dump() + ")");
        return;
    }
    eng::scenes().gotoScene(kNextScene, params);
}

void registerStartScene() {
    eng::scenes().registerScene(start::kName, [] { return std::make_unique<start>(); });
}
