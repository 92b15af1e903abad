#include "main.h"

#include "Controller/director.h"
#include "Controller/piece.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/sound.h"
#include "Controller/start.h"
#include "Controller/watch.h"
#include "Model/puzzle_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/remote_popup/remote_popup.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/network/reply_check.h"
#include "Module/object/app_object.h"
#include "Plugin/services.h"
#include "View/start_view.h"
#include "config.h"
#include "eng/http.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace {

// Every scene of the game registers its factory by its name here.
void registerScenes() { registerStartScene(); }

// What a server reply can ask for, carried out by the account, the popup builder and the ads hub.
void connectReplyActions() {
    ReplyActions actions;
    actions.logout = [] { user_model().logout(); };
    actions.invalidToken = [] { user_model().invalidToken(); };
    actions.showRemotePopup = showRemotePopup;
    actions.showRemoteAds = showRemoteAds;
    setReplyActions(std::move(actions));
}

void destroyAppObjects() {
    AppObject<StartView>::destroy();
    AppObject<EventObject, PieceModuleTag>::destroy();
    AppObject<PuzzleModel>::destroy();
    FeverTimer::destroy();
    ShareTimer::destroy();
    GrowthCounter::destroy();
    MeloCounter::destroy();
    AppObject<Director>::destroy();
    AppObject<SoundTable>::destroy();
    AppObject<PlayerInfo>::destroy();
    AppObject<UserModel>::destroy();
    services::destroyObjects();
    AppObject<FNetwork>::destroy();
}

} // namespace

void game::createAppObjects() {
    // The configuration's request client.
    AppObject<FNetwork>::create();
    // The ads hub with its adapters, notifications, analytics and sharing, before the account.
    services::createObjects();
    AppObject<UserModel>::create();
    AppObject<PlayerInfo>::create();
    AppObject<SoundTable>::create();
    // The start scene's progression objects: the director, the counters and the recovery timers,
    // then the puzzle state and the module object of the puzzle pieces.
    AppObject<Director>::create();
    MeloCounter::create();
    GrowthCounter::create();
    ShareTimer::create();
    FeverTimer::create();
    AppObject<PuzzleModel>::create();
    AppObject<EventObject, PieceModuleTag>::create();
    AppObject<StartView>::create();

    connectReplyActions();
}

void game::main() {
    g::isDebug = false;
    g::isDeveloped = true;
    g::isTested = false;
    g::HitTestAlha = 0;

    loadMainConfig();
    createAppObjects();
    registerScenes();

    services::startAds();
    services::startNotifications();
    services::startAnalyticsAndShare();

    eng::scenes().removeAll();
    eng::scenes().gotoScene(start::kName);
}

void game::resetForTesting() {
    while (!ResourceManeger::open().empty()) ResourceManeger::open().back()->close();
    eng::scenes().resetForTesting();
    destroyAppObjects();
    eng::http().cancelAll();
    eng::timers().cancelAll();
    eng::transitions().cancelAll();
    eng::nativeUi().resetForTesting();
    eng::input().reset();
    services::resetPlatformForTesting();
    eng::stage()->removeAll();

    g::isDebug = false;
    g::isDeveloped = true;
    g::isTested = false;
    g::HitTestAlha = 0;
    g::W = config::contentWidth;
    g::H = config::contentHeight;
    g::userData = eng::Json();
    g::share_data = eng::Json();
    playerInfoData = eng::Json::object();
    userInfoData = eng::Json::object();
    createAppObjects();
}
