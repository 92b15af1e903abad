#pragma once
// Small rules the advert adapters share: the names of a rewarded video's outcome, what a link's
// address holds, a number of an options record, and how a request they cannot serve is refused.
#include <optional>
#include <string>

#include "eng/json.h"
#include "eng/log.h"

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

// Slots and kinds reach the adapters from the server's data (the ads configuration, any reply's
// `ads_type`): one an adapter cannot place is refused with its error text, reported once per
// slot, and shows nothing. The game goes on.
inline void refuse(const char* error, const std::string& slot) {
    eng::warnOnce(std::string("ads-refused:") + error + "|" + slot, std::string(error) + " : " + slot);
}

} // namespace ad_page
