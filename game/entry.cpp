// The process entry: the engine's app runner with the game's content settings, then `main`.
#include "Module/main_config/main_config.h"
#include "config.h"
#include "eng/app.h"
#include "eng/run_app.h"
#include "main.h"

int main(int argc, char** argv) {
    eng::AppConfig settings;
    settings.title = "Bloomreap";
    settings.contentWidth = config::contentWidth;
    settings.contentHeight = config::contentHeight;
    settings.framesPerSecond = config::fps;
    return eng::runApp(settings, argc, argv, [] {
        // --server sets the game server's base address.
        std::string server = eng::app().options().server;
        if (!server.empty() && server.back() != '/') server += '/';
        g::urlBase = server;
        game::main();
    });
}
