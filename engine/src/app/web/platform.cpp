#include "app/web/platform.h"

#include <spawn.h>

#include <cerrno>
#include <memory>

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
