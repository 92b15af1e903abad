#include "main.h"

#include "Controller/album.h"
#include "Controller/charge.h"
#include "Controller/director.h"
#include "Controller/piece.h"
#include "Controller/play.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/review.h"
#include "Controller/screen.h"
#include "Controller/shop.h"
#include "Controller/sound.h"
#include "Controller/start.h"
#include "Controller/watch.h"
#include "Model/album_model.h"
#include "Model/charge_model.h"
#include "Model/prologue_model.h"
#include "Model/puzzle_model.h"
#include "Model/screen_model.h"
#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/network/reply_check.h"
#include "Module/object/app_object.h"
#include "Module/remote_popup/remote_popup.h"
#include "Plugin/ads/ads.h"
#include "Plugin/services.h"
#include "Plugin/transaction/transaction.h"
#include "View/album_view.h"
#include "View/charge_view.h"
#include "View/play_view.h"
#include "View/prologue_view.h"
#include "View/screen_view.h"
#include "View/shop_view.h"
#include "View/start_view.h"
#include "View/tutorial_view.h"
#include "config.h"
#include "eng/app.h"
#include "eng/http.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/run_app.h"
#include "eng/scenes.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace {

// Every scene of the game registers its factory by its name here.
void registerScenes() {
    registerStartScene();
    registerScreenScene();
    registerPlayScene();
    registerAlbumScene();
    registerChargeScene();
    registerShopScene();
}

// What a server reply can ask for, carried out by the account, the popup builder and the ads hub.
void connectReplyActions() {
    ReplyActions actions;
    actions.logout = [] { user_model().logout(); };
    actions.invalidToken = [] { user_model().invalidToken(); };
    actions.showRemotePopup = showRemotePopup;
    actions.showRemoteAds = showRemoteAds;
    setReplyActions(std::move(actions));
    setPopupCredentials([] { return userInfoData; });
}

void destroyAppObjects() {
    AppObject<TutorialView>::destroy();
    AppObject<AlbumView>::destroy();
    AppObject<PlayView>::destroy();
    AppObject<PrologueView>::destroy();
    AppObject<ScreenView>::destroy();
    AppObject<AlbumModel>::destroy();
    AppObject<PrologueModel>::destroy();
    AppObject<ScreenModel>::destroy();
    AppObject<ShopView>::destroy();
    AppObject<ChargeView>::destroy();
    AppObject<Review>::destroy();
    AppObject<ChargeModel>::destroy();
    AppObject<ShopModel>::destroy();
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
    // The story data and the views of the story, the home screen, the album and the tutorial.
    AppObject<ScreenModel>::create();
    AppObject<PrologueModel>::create();
    AppObject<AlbumModel>::create();
    AppObject<ScreenView>::create();
    AppObject<PrologueView>::create();
    AppObject<PlayView>::create();
    AppObject<AlbumView>::create();
    AppObject<TutorialView>::create();
    // The item model, the flower stock, the review prompt and the gathering and shop views.
    AppObject<ShopModel>::create();
    AppObject<ChargeModel>::create();
    AppObject<Review>::create();
    AppObject<ChargeView>::create();
    AppObject<ShopView>::create();

    connectReplyActions();
    // While the server lets incentives show ("hidden_wall" false), the review prompt fetches its picture.
    ads().addEventListener([](const Event& event) {
             const eng::Json& hidden = event["result"];
             if (event.name == "hidden_wall" && !(hidden.is_boolean() && hidden.get<bool>())) review().prepare();
         }).release();
    // A spend whose success had arrived but whose record outlived the app is settled at the next
    // start-up by the refill it was owed.
    transaction::setRefillOwedHandler(refillField);
    // A rewarded video refills the field wherever the player comes back from it; with the gathering
    // screen closed the refill waits in the flower stock for the next entry.
    ads().addEventListener([](const Event& event) {
             if (event.name == "reward") refillField();
         }).release();
}

int game::run(int argc, char** argv, const std::function<void()>& afterStart) {
    eng::AppConfig settings;
    settings.title = "Bloomreap";
    settings.contentWidth = config::contentWidth;
    settings.contentHeight = config::contentHeight;
    settings.framesPerSecond = config::fps;
    return eng::runApp(settings, argc, argv, [&afterStart] {
        std::string server = eng::app().options().server;
        if (!server.empty() && server.back() != '/') server += '/';
        g::urlBase = server;
        game::main();
        if (afterStart) afterStart();
    });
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
    transaction::resetForTesting();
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
