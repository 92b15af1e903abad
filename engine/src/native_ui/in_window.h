#pragma once
// Whether the game shows in a window (not headless, not offscreen): the services then reach the
// desktop (the system browser, desktop notifications); otherwise they record what they would do.
#include "eng/renderer.h"

namespace eng::detail {
inline bool inWindow() { return renderer().isOpen() && !renderer().isHeadless(); }
}
