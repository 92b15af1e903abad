/*
 * Turns loosely typed JSON values into numbers, switches and texts, with one set of rules for all
 * callers. The number conversions form a chain: integerOf rounds what numberOf gives, which in
 * turn comes from toNumber. Reader looks up a key through raw and hands the member to these
 * functions, so a missing key behaves like a null.
 */
#include "Module/library/reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {
// Static because raw returns a reference; a local null would be gone before the caller could look
// at it.
const eng::Json& nullJson() {
    static const eng::Json none;
    return none;
}
const eng::Json& emptyMap() {
    static const eng::Json empty = eng::Json::object();
    return empty;
}
} // namespace

std::optional<eng::Json> toNumber(const eng::Json& value) {
    // A JSON number passes unchanged, so 2.0 stays a floating-point value here, while the text
    // "2.0" becomes the integer 2.
    if (value.is_number()) return value;
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    const char* begin = text.c_str();
    char* end = nullptr;
    double number = std::strtod(begin, &end);
    // The first test catches texts with no leading number, such as "" or "lots"; the second
    // catches overflow such as "1e999".
    if (end == begin || !std::isfinite(number)) return std::nullopt;
    // strtod also reads "inf" and "nan"; neither a decimal nor a hexadecimal number has an "n".
    for (const char* p = begin; p != end; ++p)
        if (std::tolower(static_cast<unsigned char>(*p)) == 'n') return std::nullopt;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end) return std::nullopt;
    // Below 9e15 a double holds every whole number exactly, so the cast loses nothing; larger
    // values stay doubles.
    if (number == std::floor(number) && std::fabs(number) < 9e15) return eng::Json(static_cast<int64_t>(number));
    return eng::Json(number);
}

std::optional<double> numberOf(const eng::Json& value) {
    auto number = toNumber(value);
    if (!number) return std::nullopt;
    return number->get<double>();
}

std::optional<int64_t> integerOf(const eng::Json& value) {
    auto number = numberOf(value);
    // The bound lies under the int64_t maximum of about 9.22e18, which keeps llround in range.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!number || std::fabs(*number) >= 9e18) return std::nullopt;
    return static_cast<int64_t>(std::llround(*number));
}

bool truthy(const eng::Json& value) { return !value.is_null() && !(value.is_boolean() && !value.get<bool>()); }

bool isOn(const eng::Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) return value == "true" || value == "1";
    return false;
}

const eng::Json& Reader::raw(const std::string& key) const {
    if (!map_.is_object()) return nullJson();
    auto it = map_.find(key);
    return it == map_.end() ? nullJson() : *it;
}

std::optional<std::string> Reader::text(const std::string& key) const {
    const eng::Json& value = raw(key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

Reader Reader::map(const std::string& key) const {
    const eng::Json& value = raw(key);
    // A missing or non-map member yields an empty reader, so nested lookups can be chained without
    // a check at each level.
    return Reader(value.is_object() ? value : emptyMap());
}
