/*
 * Runs the shop overlay as a loop between view and model. Building the view leads to
 * kCreateFinish, which requests the offers; the reply is kept in offer_ and drawn as a row, and a
 * tap on that row claims it. Showing hides the adverts and hiding brings them back, so the two
 * handlers must stay paired.
 */
#include "Controller/shop.h"

#include "Controller/game_services.h"

#include "Controller/sound.h"
#include "Model/shop_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "View/shop_view.h"
#include "eng/native_ui.h"

void shop::willShow(const eng::SceneEvent&) {
    // Subscribed before create(), so that a kCreateFinish sent while the view is being built still
    // reaches onView.
    onScreen().listen(shop_view(), [this](const Event& e) { onView(e); });
    if (auto group = shop_view().create()) view()->insert(group);
    showModal();
    game_services::hideAdverts();
    game_services::logEvent("shop");
}

void shop::willHide(const eng::SceneEvent&) {
    shop_view().destroy();
    game_services::displayAdverts();
}

void shop::requestOffers() {
    // A request that finally fails ends in the connection-error alert, which also takes the
    // loading layer down.
    shop_model().list([this, open = onScreen().token()](const eng::Json& reply) {
        hideModal();
        if (!open.lock()) return;  // the shop was closed meanwhile
        // A reply without a reward leaves offer_ as it was; while it is null, the is_object() test
        // in onView ignores taps on the row.
        if (!reply.is_object() || !reply.contains("reward")) return;
        offer_ = reply["reward"];
        shop_view().createReward(offer_);
    });
}

void shop::onView(const Event& event) {
    if (event.name == ShopView::kCreateFinish) {
        requestOffers();
    } else if (event.name == ShopView::kTapEvent) {
        if (event["value"] == "back") {
            sound().play(sound().push);
            eng::scenes().hideOverlay();
        } else if (event["value"] == "reward" && offer_.is_object()) {
            // The url is optional: without one no page opens, but the reward is still claimed.
            if (offer_.contains("url") && offer_["url"].is_string()) eng::nativeUi().openUrl(offer_["url"]);
            shop_model().reward(offer_.value("product_id", eng::Json()));
            sound().play(sound().push);
        }
    }
}

void registerShopScene() {
    eng::scenes().registerScene(shop::kName, [] { return std::make_unique<shop>(); });
}
