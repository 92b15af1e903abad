#include "main.h"

#include "Controller/playerInfo.h"
#include "Controller/sound.h"
#include "Controller/start.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "Plugin/services.h"
#include "eng/scenes.h"

namespace {
// Every scene of the game registers its factory by its name here.
void registerScenes() { registerStartScene(); }
} // namespace

void game::main() {
    g::isDebug = false;
    g::isDeveloped = true;
    g::isTested = false;
    g::HitTestAlha = 0;

    loadMainConfig();
    registerScenes();

    services::startAds();
    services::startNotifications();
    services::startAnalyticsAndShare();
    user_model();
    playerInfo();
    sound();

    eng::scenes().removeAll();
    eng::scenes().gotoScene(start::kName);
}
