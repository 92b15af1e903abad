/*
 * Checks the text fields of a request form and turns them into typed values. The require and
 * optional functions look a field up by name, run one of the syntax checks on its text, and return
 * the parsed or lower-cased value. A bad field leaves by exception: FieldRefusal carries the JSON
 * reply, so a caller that gets a value back can use it without testing again. The syntax checks
 * themselves don't throw; they answer with false or nullopt and keep no state between calls.
 */
#include "fields.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace br {

// Gives each number a single accepted spelling: "0" and "-7" pass, while "007", "-0", "+7" and "
// 7" are refused. Both bounds are inclusive. The limit of 20 characters is the length of the
// smallest int64_t, sign included.
std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    size_t digits = s[0] == '-' ? 1 : 0;
    if (digits == s.size()) return std::nullopt;
    if (s[digits] == '0' && s.size() > digits + 1) return std::nullopt;  // no leading zeros
    if (s == "-0") return std::nullopt;
    for (size_t i = digits; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The length limit still lets 9999999999999999999 (19 digits) through, which is too large for
    // int64_t; from_chars reports that in ec.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    if (v < min || v > max) return std::nullopt;
    return v;
}

// Takes plain decimals with digits on both sides of the point: "-12.50" passes, ".5", "5." and
// "1e3" don't. Unlike parseInteger it accepts leading zeros.
bool isDecimalNumber(std::string_view s, double min, double max) {
    if (s.empty() || s.size() > 32) return false;
    size_t i = 0, intDigits = 0, fracDigits = 0;
    if (s[i] == '-') ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++intDigits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; ++fracDigits; }
        if (fracDigits == 0) return false;
    }
    if (i != s.size() || intDigits == 0) return false;
    // strtod needs a terminated string, which a string_view doesn't promise, hence the copy. The
    // scan above has already kept out "nan", "inf" and hex forms that strtod would accept.
    double v = std::strtod(std::string(s).c_str(), nullptr);
    return v >= min && v <= max;
}

bool isHex(std::string_view s, size_t length) {
    if (s.size() != length) return false;
    // The cast matters: passing a negative char to the ctype functions is undefined behaviour.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Accepts well-formed UTF-8 without control characters, so tabs and line breaks are refused too.
// The limit counts bytes, not characters, and empty text passes.
bool isSafeText(std::string_view s, size_t maxBytes) {
    if (s.size() > maxBytes) return false;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t n;
        uint32_t cp;
        // The lead byte gives n, the number of continuation bytes, and the top bits of the code
        // point; each continuation byte adds six more. For C3 A9: n = 1, cp = 3, then (3 << 6) |
        // 0x29 = 0xE9.
        if ((c & 0xe0) == 0xc0) { n = 1; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { n = 2; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { n = 3; cp = c & 0x07; }
        else return false;
        if (i + n >= s.size()) return false;  // truncated sequence
        for (size_t k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates, out of range, C1 controls.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        if ((cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
        if (cp >= 0x80 && cp <= 0x9f) return false;
        i += n + 1;
    }
    return true;
}

bool isIdentifier(std::string_view s, size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

bool isAlnum(std::string_view s, size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Changes ASCII letters alone, whatever the locale; other bytes stay as they are.
std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

nlohmann::json refusal(std::string_view reason) {
    return nlohmann::json{{"result", false}, {"reason", std::string(reason)}};
}

// Both refuse functions always throw. The callers below rely on it: they dereference the pointer
// or optional right after the call.
void refuseMissing(const char* name) { throw FieldRefusal{refusal(std::string("missing field: ") + name)}; }
void refuseInvalid(const char* name) { throw FieldRefusal{refusal(std::string("invalid field: ") + name)}; }

int64_t requireUid(const Form& f, const char* name) {
    const std::string* v = f.get(name);
    if (!v) refuseMissing(name);
    // A double holds each integer up to 2^53 exactly, so an id in this range survives a reader
    // that keeps JSON numbers as doubles.
    auto n = parseInteger(*v, 1, (int64_t{1} << 53));
    if (!n) refuseInvalid(name);
    return *n;
}

std::string requireToken(const Form& f, const char* name) {
    const std::string* v = f.get(name);
    if (!v) refuseMissing(name);
    // A token of the wrong form is a wrong token: answered exactly like one.
    if (!isHex(*v, 64)) throw FieldRefusal{nlohmann::json{{"result", false}, {"reason", "invalid token"}}};
    // Lower-casing makes both spellings of the same hex digits one string, so later hashing or
    // comparison doesn't depend on the case sent.
    return toLower(*v);
}

std::string requireTransactionId(const Form& f) {
    const std::string* v = f.get("transaction_id");
    if (!v) refuseMissing("transaction_id");
    if (!isHex(*v, 64)) refuseInvalid("transaction_id");
    return toLower(*v);
}

std::string requireDealToken(const Form& f) {
    const std::string* v = f.get("deal_token");
    if (!v) refuseMissing("deal_token");
    if (!isHex(*v, 32)) refuseInvalid("deal_token");
    return toLower(*v);
}

int64_t requireInteger(const Form& f, const char* name, int64_t min, int64_t max) {
    const std::string* v = f.get(name);
    if (!v) refuseMissing(name);
    auto n = parseInteger(*v, min, max);
    if (!n) refuseInvalid(name);
    return *n;
}

// Absent gives nullopt, but a field that is present and malformed is still refused, an empty one
// included.
std::optional<int64_t> optionalInteger(const Form& f, const char* name, int64_t min, int64_t max) {
    const std::string* v = f.get(name);
    if (!v) return std::nullopt;
    auto n = parseInteger(*v, min, max);
    if (!n) refuseInvalid(name);
    return n;
}

// A field sent empty comes back as an empty string, distinct from nullopt for one not sent.
std::optional<std::string> optionalText(const Form& f, const char* name, size_t maxBytes) {
    const std::string* v = f.get(name);
    if (!v) return std::nullopt;
    if (!isSafeText(*v, maxBytes)) refuseInvalid(name);
    return *v;
}

std::optional<std::string> optionalIdentifier(const Form& f, const char* name, size_t maxLen) {
    const std::string* v = f.get(name);
    if (!v) return std::nullopt;
    if (!isIdentifier(*v, maxLen)) refuseInvalid(name);
    return *v;
}

} // namespace br
