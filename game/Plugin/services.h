#pragma once
// The start-up steps of the phone services, in the order the entry module runs them:
// the ads hub with its "hidden_wall" listener and configuration request, notifications with the
// push settings, then analytics and sharing. Also connects the hub to the director and the library.
namespace services {
void startAds();
void startNotifications();
void startAnalyticsAndShare();
} // namespace services
