#include "main.h"

#include "Controller/album.h"
#include "Controller/play.h"
#include "Controller/playerInfo.h"
#include "Controller/screen.h"
#include "Controller/sound.h"
#include "Controller/start.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "eng/scenes.h"

namespace {
// Every scene of the game registers its factory by its name here.
void registerScenes() {
    registerStartScene();
    registerScreenScene();
    registerPlayScene();
    registerAlbumScene();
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

    eng::scenes().removeAll();
    eng::scenes().gotoScene(start::kName);
}
