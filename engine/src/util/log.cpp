/*
 * Writes prefixed engine messages to stderr, with a variant that reports once per key.
 */
#include "eng/log.h"

#include <cstdio>
#include <set>

namespace eng {

void logWarning(std::string_view message) {
    // The explicit length is needed because a string_view need not be null-terminated.
    std::fprintf(stderr, "[eng] warning: %.*s\n", static_cast<int>(message.size()), message.data());
}

void logInfo(std::string_view message) {
    std::fprintf(stderr, "[eng] %.*s\n", static_cast<int>(message.size()), message.data());
}

void warnOnce(std::string_view key, std::string_view message) {
    static std::set<std::string, std::less<>> seen;
    if (seen.count(key)) return;
    seen.emplace(key);
    logWarning(message);
}

} // namespace eng
