// The browser's main loop: the page owns the thread, so each frame is a callback of the browser's
// animation frames. run() hands the loop over and never returns (the page lives on); what the
// desktop does after the loop (exit files) does not happen in a page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "app/web/platform.h"
#include "eng/app.h"

namespace eng {

namespace {
// Each frame's time in the program, kept by the page (bloomreapFrameTimed in platform.js) for
// the measurements in bench/web; the first one also marks when the first frame was drawn.
EM_JS(void, frameTimed, (double startMs, double endMs), { Module.bloomreapFrameTimed(startMs, endMs); });

void frame() {
    App& a = app();
    if (a.quitRequested()) {
        emscripten_cancel_main_loop();
        return;
    }
    double start = emscripten_get_now();
    a.step();
    frameTimed(start, emscripten_get_now());
}

// A hidden tab is the app going to the background; the browser stops its animation frames then.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) app().suspend();
    else app().resume();
    return EM_FALSE;
}
} // namespace

int App::run() {
    web::installPlatformServices();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
    // 0: at the browser's display rate (requestAnimationFrame); true: unwinds, never returns.
    emscripten_set_main_loop(frame, 0, true);
    return exitCode_;
}

} // namespace eng
