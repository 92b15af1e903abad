#pragma once
// Rules about addresses that come from outside (pages, adverts, server replies), shared by every
// backend of the web view, the browser and HTTP: which ones are fetched, which name a file shipped
// with the app, and which may leave the app.
#include <string_view>

namespace eng {

// http:// or https:// (the scheme in any case).
bool isWebAddress(std::string_view url);
// A name of a file inside the app's resource folder: relative, without a scheme, without ".." or
// a backslash, without NUL. Nothing else is read from disk for a page.
bool isShippedName(std::string_view name);
// Addresses handed to the system outside the app: web pages, the app stores and LINE.
bool mayOpenOutside(std::string_view url);
// The scheme of an address in lower case ("" when it has none).
std::string_view schemeOf(std::string_view url);

} // namespace eng
