// The desktop's main loop: the program owns its thread and runs frames until it quits.
#include "eng/app.h"
#include "eng/clock.h"

namespace eng {

int App::run() {
    while (!quit_) {
        if (runForReached()) {
            quit(0);
            break;
        }
        advance(clock().isVirtual() ? 1000 : 100);
    }
    return exitCode_;
}

} // namespace eng
