#pragma once
// Small rules the advert adapters share: what a link's address holds, and a number of an options
// record.
#include <optional>
#include <string>

#include "eng/json.h"

namespace ad_page {

inline bool holds(const std::string& url, const char* part) { return url.find(part) != std::string::npos; }

// A number the options give for the key; nothing when they give none (or something else).
inline std::optional<float> number(const eng::Json& options, const char* key) {
    if (!options.is_object() || !options.contains(key) || !options[key].is_number()) return std::nullopt;
    return options[key].get<float>();
}

} // namespace ad_page
