#pragma once
// Reading the game's open maps (the save file's playerInfoData, the account's userInfoData, server
// replies, popup descriptions) without each module inventing its own conversions.
//
// The one number rule: a value is a number when it is a JSON number, or a text that is wholly a
// number (" 12 ", "2.5", "0x10"; not "12abc", "lots", "inf" or ""). Anything else reads as the
// caller's default. The maps themselves stay JSON.
#include <cstdint>
#include <optional>
#include <string>

#include "eng/json.h"

// The number a value holds under the rule above; whole numbers come back as integers.
std::optional<eng::Json> toNumber(const eng::Json& value);
std::optional<double> numberOf(const eng::Json& value);
// The number rounded to the nearest whole number.
std::optional<int64_t> integerOf(const eng::Json& value);
// Present and neither null nor false: what a reply's `result` and `forced_logout` mean by "true".
bool truthy(const eng::Json& value);
// A server switch that is on: true, a number other than 0, or the text "true" or "1" (`is_tested`,
// `is_incentive`). Unlike truthy, 0 and "0" are off.
bool isOn(const eng::Json& value);

// A read-only view of one map. A reader over something that is not a map reads every key as absent.
// It refers to the map, so it sees later changes and must not outlive it.
class Reader {
public:
    explicit Reader(const eng::Json& map) : map_(map) {}

    // The member, or null when absent.
    const eng::Json& raw(const std::string& key) const;
    // Present and not null.
    bool has(const std::string& key) const { return !raw(key).is_null(); }

    std::optional<double> number(const std::string& key) const { return numberOf(raw(key)); }
    double number(const std::string& key, double fallback) const { return number(key).value_or(fallback); }
    std::optional<int64_t> integer(const std::string& key) const { return integerOf(raw(key)); }
    int64_t integer(const std::string& key, int64_t fallback) const { return integer(key).value_or(fallback); }
    // A text member; nothing for any other kind.
    std::optional<std::string> text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const { return text(key).value_or(fallback); }
    bool truthy(const std::string& key) const { return ::truthy(raw(key)); }
    bool isOn(const std::string& key) const { return ::isOn(raw(key)); }
    // A member that is a map (an empty reader otherwise).
    Reader map(const std::string& key) const;

    const eng::Json& json() const { return map_; }

private:
    const eng::Json& map_;
};
