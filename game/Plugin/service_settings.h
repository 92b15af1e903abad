#pragma once
// The build's settings for the phone services: keys and ids handed to the platform's services at
// start-up. The values are this build's; a release build replaces them with its accounts' own.
namespace service_settings {

// Push service (OneSignal): the application key (a 36-character UUID) and the Google project
// number used for Android push (twelve digits, as a text).
inline constexpr const char* one_signal_application_key = "5b0e2d3c-8f41-4a6e-9c27-1d8a6f3b7e90";
inline constexpr const char* google_product_number = "408213675519";

// Analytics keys, one per platform (20 upper-case letters and digits); other platforms start the
// service without a key.
inline constexpr const char* analytics_key_android = "BRAND7Q2M4K8X1C5V9ZP";
inline constexpr const char* analytics_key_ios = "BRIOS3H6J9L2N5R8T1WY";

} // namespace service_settings
