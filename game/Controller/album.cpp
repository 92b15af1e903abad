/*
 * Runs the album scene: it builds the album view and the story popup, asks the model for the list
 * and places the advert slots. Taps arrive in onView(), which leaves the scene, opens a chapter,
 * shows the shop or shares. Opening a chapter hides the adverts and loads its stories; from then
 * on the popup's events go through onStoryView(), which brings the adverts back when the popup has
 * finished closing. The chapter last opened also decides which record the popup's pager gets for
 * sharing.
 */
#include "Controller/album.h"

#include "Controller/director.h"
#include "Controller/game_services.h"
#include "Model/account.h"
#include "Model/album_model.h"
#include "Model/screen_model.h"
#include "Module/main_config/main_config.h"
#include "View/album_view.h"
#include "View/screen_view.h"
#include "eng/device.h"
#include "eng/native_ui.h"

const char* const album::kLockedMessage = "未开放的故事               ";

namespace {
std::string text(const eng::Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }
// A visit shows either the footer or the home icon, plus album_icon; willHide() removes all three
// names without tracking which were shown.
const char* const kSlots[] = {"album_footer", "album_icon_home", "album_icon"};
}  // namespace


void album::willShow(const eng::SceneEvent&) {
    onScreen().listen(album_view(), [this](const Event& e) { onView(e); });
    onScreen().listen(screen_view(), [this](const Event& e) { onStoryView(e); });
    if (auto group = album_view().create()) view()->insert(group);
    // The popup turns its pages through the story view, which follows the story model.
    view()->insert(screen_view().init());
    page_.reset();
    // Until a chapter is opened, the popup's share record is that of the current stage.
    stage_ = director().getStage();
    ss_id_ = stage_;
    game_services::logEvent("album");
    album_model().getList();

    const float W = g::W, H = g::H;
    // Multiplies the icon offsets: off Android the icons move 10 left and 20 up, so album_icon's x
    // is W - 280 instead of W - 270. The footer banner stays put.
    const float shift = eng::device().platformName() == "Android" ? 0 : 1;
    auto slot = [](const char* name, float x, float y, float w, float h) {
        game_services::showAdvert(name, {{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"service", "nend"}});
    };
    if (account::bannerAds())
        slot("album_footer", 0, H - 100, W, 100);
    else
        slot("album_icon_home", 0 - 10 * shift, H - 100 - 20 * shift, W, 135);
    slot("album_icon", W - 270 - 10 * shift, H - 315 - 20 * shift, 270, 135);

    std_share_option_ = game_services::shareRecord("std", stage_);
    ss_share_option_ = game_services::shareRecord("ss", ss_id_);
}

void album::willHide(const eng::SceneEvent&) {
    album_view().destroy();
    for (const char* name : kSlots) game_services::removeAdvert(name);
}

void album::onView(const Event& event) {
    if (event.name != AlbumView::kTapEvent) return;
    const std::string value = text(event["value"]);
    if (value == "back") {
        eng::scenes().removeAll();
        eng::scenes().gotoScene("play");
    } else if (value == "unlock") {
        const eng::Json& record = event["params"];
        if (!record.is_object() || !record["id"].is_number()) return;
        ss_id_ = record["id"].get<int>();
        ss_share_option_ = game_services::shareRecord("ss", ss_id_);
        director().adsUnreveal();
        page_.reset();
        screen_model().setAllSS(ss_id_);
    } else if (value == "lock") {
        eng::nativeUi().showAlert("", kLockedMessage, {"OK"});
    } else if (value == "shop") {
        eng::scenes().showOverlay("shop");
    } else if (value == "twitter" || value == "line") {
        // Works on a copy, so the service chosen for this tap does not stick to the stored record.
        eng::Json option = std_share_option_;
        option["service"] = value;
        if (value == "twitter")
            game_services::twitter(option);
        else
            game_services::line(option);
    }
}

void album::onStoryView(const Event& event) {
    // The pager goes first; an event it handles must not also be taken as a close.
    if (page_.handle(event, ss_share_option_)) return;
    if (event.name == ScreenView::kTapEvent && event["value"] == "close") {
        screen_view().hideStoryPopup();
    } else if (event.name == ScreenView::kHideStoryPopupFinish) {
        director().adsReveal();
        director().createAds(4);
    }
}

void registerAlbumScene() {
    eng::scenes().registerScene(album::kName, [] { return std::make_unique<album>(); });
}
