#pragma once
// Small rules the advert adapters share: where a configured page lives, what a link's address
// holds, and a number of an options record.
#include <optional>
#include <string>

#include "Module/main_config/main_config.h"
#include "eng/json.h"

namespace ad_page {

// A page of the configuration: under the game server unless it names a host of its own.
inline std::string address(const std::string& page) {
    if (page.find("://") == std::string::npos && !g::urlBase.empty()) return g::urlBase + page;
    return page;
}

inline bool holds(const std::string& url, const char* part) { return url.find(part) != std::string::npos; }

// A number the options give for the key; nothing when they give none (or something else).
inline std::optional<float> number(const eng::Json& options, const char* key) {
    if (!options.is_object() || !options.contains(key) || !options[key].is_number()) return std::nullopt;
    return options[key].get<float>();
}

} // namespace ad_page
