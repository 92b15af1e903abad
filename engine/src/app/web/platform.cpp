#include "app/web/platform.h"

#include <spawn.h>

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "eng/driver.h"
#include "eng/social.h"
#include "social/web/web_browser.h"

namespace eng::web {

void installPlatformServices() { setBrowser(std::make_unique<WebBrowser>()); }

} // namespace eng::web

// A page starts no programs. The desktop's browser (replaced above) names posix_spawnp, which this
// emscripten's C library declares but does not have.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}

// What the page (and a browser test driving it) can read of the running game: the driver's dump
// (scene, overlay, alerts, the display tree) as JSON text, allocated for the caller to free.
extern "C" EMSCRIPTEN_KEEPALIVE char* bloomreap_dump() {
    std::string text = eng::driver().dump().dump();
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
