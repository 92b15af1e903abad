#pragma once
// The shop: an overlay above the home screen, the album or the gathering screen. It shows the
// server's reward offer (a row promoting another app); tapping the row opens the offer's page
// outside the app and claims its hearts. "back" closes the overlay.
#include <vector>

#include "Module/object/object.h"
#include "eng/json.h"
#include "eng/scenes.h"

class shop : public eng::Scene {
public:
    static constexpr const char* kName = "shop";

    ~shop() override;
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void hide(eng::ScenePhase phase, const eng::SceneEvent& event) override;
    void destroy(const eng::SceneEvent& event) override;

    // The offer of the last offer-list reply (null until one came).
    const eng::Json& offer() const { return offer_; }

private:
    void enter();
    void leave();
    void requestOffers();
    void onView(const Event& event);

    Listener viewListener_;
    eng::Json offer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerShopScene();
