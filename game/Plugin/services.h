#pragma once
// The start-up steps of the phone services, in the order the entry module runs them:
// the ads hub with its "hidden_wall" listener and configuration request, notifications with the
// push settings, then analytics and sharing. Also connects the hub to the director and the library.
namespace services {
// Makes the services' app-wide objects, the adapters before the hub that listens to them; each
// registers its teardown with the boot list.
void createObjects();
// Puts the engine's service stand-ins back to a fresh state (nothing shown, scheduled or logged).
void resetPlatformForTesting();

void startAds();
void startNotifications();
void startAnalyticsAndShare();
} // namespace services
