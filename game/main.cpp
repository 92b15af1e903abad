#include "main.h"

#include "Controller/charge.h"
#include "Controller/playerInfo.h"
#include "Controller/shop.h"
#include "Controller/sound.h"
#include "Controller/start.h"
#include "Model/charge_model.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "Plugin/transaction/transaction.h"
#include "eng/scenes.h"

namespace {
// Every scene of the game registers its factory by its name here.
void registerScenes() {
    registerStartScene();
    registerChargeScene();
    registerShopScene();
}
} // namespace

void game::main() {
    g::isDebug = false;
    g::isDeveloped = true;
    g::isTested = false;
    g::HitTestAlha = 0;

    loadMainConfig();
    registerScenes();

    // The ads hub (with its "hidden_wall" listener and its configuration request), the
    // notifications service, analytics and sharing join here with their plug-ins.
    user_model();
    playerInfo();
    sound();
    // A spend whose success had arrived but whose record outlived the app is settled at the next
    // start-up by the refill it was owed.
    transaction::setRefillOwedHandler([] {
        charge_model().reload();
        charge_model().fullCharge();
    });

    eng::scenes().removeAll();
    eng::scenes().gotoScene(start::kName);
}
