#pragma once
// Checks of every request field's type and form, before any use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "multipart.h"

namespace br {

// A refusal caused by a field: answered as a 200 reply with `result` false and `reason`.
struct FieldRefusal {
    nlohmann::json reply;
};

// Plain decimal integer ("-1", "2", "1385"); no sign other than a leading '-', no spaces, no leading
// zeros except "0" itself, within [min, max].
std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max);
// A decimal number such as "1136" or "1385.5" (screen heights), within [min, max].
bool isDecimalNumber(std::string_view s, double min, double max);
// Exactly `length` hex digits (either case).
bool isHex(std::string_view s, size_t length);
// Valid UTF-8 without control characters, at most `maxBytes` bytes.
bool isSafeText(std::string_view s, size_t maxBytes);
// Letters, digits, '_', '-', '.' only, 1..maxLen.
bool isIdentifier(std::string_view s, size_t maxLen);
// Letters and digits only, 1..maxLen.
bool isAlnum(std::string_view s, size_t maxLen);
std::string toLower(std::string_view s);

// Accessors that throw FieldRefusal on a missing or malformed field.
int64_t requireUid(const Form& f, const char* name = "uid");
// The account token (64 hex digits), lower-cased.
std::string requireToken(const Form& f, const char* name = "token");
// A 64-hex-digit transaction id, lower-cased.
std::string requireTransactionId(const Form& f);
// A deal token as this server issues them (32 hex digits), lower-cased.
std::string requireDealToken(const Form& f);
int64_t requireInteger(const Form& f, const char* name, int64_t min, int64_t max);
std::optional<int64_t> optionalInteger(const Form& f, const char* name, int64_t min, int64_t max);
// An optional free text field (UTF-8, no control characters, at most maxBytes): device and version
// texts too ("Galaxy S8+ #1", "5.4.0~bpo", "华为 Mate 40 Pro"), which are stored through bound parameters.
std::optional<std::string> optionalText(const Form& f, const char* name, size_t maxBytes);
std::optional<std::string> optionalIdentifier(const Form& f, const char* name, size_t maxLen);

nlohmann::json refusal(std::string_view reason);
[[noreturn]] void refuseMissing(const char* name);
[[noreturn]] void refuseInvalid(const char* name);

} // namespace br
