#pragma once
// The browser's stand-ins for the desktop's services, installed when the loop starts.
namespace eng::web {
void installPlatformServices();
}
