#include "Controller/shop.h"

#include "Controller/game_services.h"
#include "Controller/sound.h"
#include "Model/shop_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "View/shop_view.h"
#include "eng/device.h"
#include "eng/native_ui.h"

shop::~shop() {
    *alive_ = false;
    leave();
}

void shop::show(eng::ScenePhase phase, const eng::SceneEvent&) {
    if (phase == eng::ScenePhase::Will) enter();
}

void shop::hide(eng::ScenePhase phase, const eng::SceneEvent&) {
    if (phase == eng::ScenePhase::Will) leave();
}

void shop::destroy(const eng::SceneEvent&) { leave(); }

void shop::enter() {
    viewListener_ = makeListener([this](const Event& e) { onView(e); });
    shop_view().addEventListener(viewListener_);
    if (auto group = shop_view().create()) view()->insert(group);
    showModal();
    game_services::hideAdverts();
    game_services::logEvent("shop");
}

void shop::leave() {
    if (!viewListener_) return;
    shop_view().removeEventListener(viewListener_);
    viewListener_.reset();
    shop_view().destroy();
    game_services::displayAdverts();
}

void shop::requestOffers() {
    eng::Json fields = accountRequestFields();
    fields["platform"] = eng::device().platformName();
    std::weak_ptr<bool> alive = alive_;
    // A request that finally fails ends in the connection-error alert, which also takes the
    // loading layer down.
    fnetwork().request(g::urlBase + "store/list.php", "POST",
                       [this, alive](const eng::HttpResponse& event) {
                           hideModal();
                           if (!alive.lock() || !viewListener_) return;
                           auto reply = eng::parseJson(event.response);
                           if (!reply || !reply->is_object() || !reply->contains("reward")) return;
                           offer_ = (*reply)["reward"];
                           shop_view().createReward(offer_);
                       },
                       fields);
}

void shop::onView(const Event& event) {
    if (event.name == "shop_view-create-finish") {
        requestOffers();
    } else if (event.name == "shop_view-tapEventListener") {
        if (event["value"] == "back") {
            sound().play(sound().push);
            eng::scenes().hideOverlay();
        } else if (event["value"] == "reward" && offer_.is_object()) {
            if (offer_.contains("url") && offer_["url"].is_string()) eng::nativeUi().openUrl(offer_["url"]);
            shop_model().reward(offer_.value("product_id", eng::Json()));
            sound().play(sound().push);
        }
    }
}

void registerShopScene() {
    eng::scenes().registerScene(shop::kName, [] { return std::make_unique<shop>(); });
}
