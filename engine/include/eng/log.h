#pragma once
// Engine diagnostics on standard error. Problems with files (a missing picture, font or sound)
// are reported once per file, so a broken asset does not flood the output every frame.
#include <string>
#include <string_view>

namespace eng {

void logWarning(std::string_view message);
// Reports the message only the first time it is given this key.
void warnOnce(std::string_view key, std::string_view message);
void logInfo(std::string_view message);

} // namespace eng
