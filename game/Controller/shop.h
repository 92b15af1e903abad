#pragma once
// The shop: an overlay above the home screen, the album or the gathering screen. It shows the
// server's reward offer (a row promoting another app); tapping the row opens the offer's page
// outside the app and claims its hearts. "back" closes the overlay.
#include "Module/object/scene_base.h"
#include "eng/json.h"

class shop : public SceneBase {
public:
    static constexpr const char* kName = "shop";

    // The offer of the last offer-list reply (null until one came).
    const eng::Json& offer() const { return offer_; }

private:
    void willShow(const eng::SceneEvent& event) override;
    void willHide(const eng::SceneEvent& event) override;
    void requestOffers();
    void onView(const Event& event);

    eng::Json offer_;
};

void registerShopScene();
