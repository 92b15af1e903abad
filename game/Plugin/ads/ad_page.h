#pragma once
// Small rules the advert adapters share: the names of a rewarded video's outcome, what a link's
// address holds, and a number of an options record.
#include <optional>
#include <string>

#include "eng/json.h"

namespace ad_page {

// A rewarded video's outcome, as every network reports it (the hub passes them on).
inline constexpr const char* kReward = "reward";
inline constexpr const char* kClosed = "closed";
inline constexpr const char* kFailed = "failed";

inline bool holds(const std::string& url, const char* part) { return url.find(part) != std::string::npos; }

// A number the options give for the key; nothing when they give none (or something else).
inline std::optional<float> number(const eng::Json& options, const char* key) {
    if (!options.is_object() || !options.contains(key) || !options[key].is_number()) return std::nullopt;
    return options[key].get<float>();
}

} // namespace ad_page
