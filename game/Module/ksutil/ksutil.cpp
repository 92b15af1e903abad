/*
 * Offers string helpers for paths, for printing JSON values and for making random text. Most are
 * pure functions of their arguments. Random text goes through a small pattern matcher that tests
 * every character code against a set and remembers the resulting alphabet for the next call with
 * the same set.
 */
#include "Module/ksutil/ksutil.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "eng/random.h"

// Without a slash the whole path is returned, and a path that ends in one gives an empty string.
std::string basenameOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace ksutil {

std::string basename(std::string_view path) {
    std::string name = basenameOf(path);
    constexpr std::string_view dds = ".dds";
    // The length is checked first, since the subtraction would wrap around for names shorter than
    // the suffix. The match is case-sensitive and removes one suffix: "a/b.png.dds" gives "b.png",
    // and ".dds" alone gives an empty name.
    if (name.size() >= dds.size() && name.compare(name.size() - dds.size(), dds.size(), dds) == 0)
        name.resize(name.size() - dds.size());
    return name;
}

std::string getPath(std::string_view path, std::string_view separator) {
    // An empty separator would be found at the very end of the path and return all of it, so it is
    // replaced by a slash.
    if (separator.empty()) separator = "/";
    size_t at = path.rfind(separator);
    if (at == std::string_view::npos) return {};
    return std::string(path.substr(0, at + separator.size()));
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of failing. An empty prefix matches everything.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

namespace {
// Integers are printed in full because 14 digits would round large ones, such as 9007199254740992.
// Other numbers lose trailing zeros, so 2.0 prints as "2".
std::string numberText(const eng::Json& value) {
    if (value.is_number_integer()) return value.dump();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14g", value.get<double>());
    return buffer;
}
} // namespace

// Nested values are written by recursion, and array entries get keys counted from 1: {"a": [true,
// null], "b": 2.0} becomes {a={1=true,2=nil},b=2}. Strings are neither quoted nor escaped, so the
// text is for reading and cannot be parsed back reliably.
std::string my_tostring(const eng::Json& value) {
    switch (value.type()) {
    case eng::Json::value_t::object: {
        std::string out = "{";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ",";
            first = false;
            out += it.key() + "=" + my_tostring(it.value());
        }
        return out + "}";
    }
    case eng::Json::value_t::array: {
        std::string out = "{";
        for (size_t i = 0; i < value.size(); ++i) {
            if (i) out += ",";
            out += std::to_string(i + 1) + "=" + my_tostring(value[i]);
        }
        return out + "}";
    }
    case eng::Json::value_t::string: return value.get<std::string>();
    case eng::Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case eng::Json::value_t::null: return "nil";
    case eng::Json::value_t::number_integer:
    case eng::Json::value_t::number_unsigned:
    case eng::Json::value_t::number_float: return numberText(value);
    default: return value.dump();
    }
}

namespace {
// The class letter is looked up in lower case and its case decides afterwards whether to invert:
// "%d" accepts '5', "%D" accepts everything but digits. An unknown letter returns early, before
// the inversion, so "%Z" means the letter Z itself.
bool classMatches(char cls, unsigned char c) {
    bool result;
    switch (std::tolower(static_cast<unsigned char>(cls))) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    default: return static_cast<unsigned char>(cls) == c;  // "%%", "%." ...: the character itself
    }
    // An upper-case class letter is the complement.
    return std::isupper(static_cast<unsigned char>(cls)) ? !result : result;
}

// Whether a character (code 0-255, C locale) is selected by the set.
bool selects(std::string_view set, unsigned char c) {
    // Codes from 128 up are selected only by a "." in the set; complements such as "%D" do not
    // reach them.
    if (c >= 128) return set.find('.') != std::string_view::npos;
    // Reads the set from left to right as classes, ranges or single characters, so "a-f%d" selects
    // a to f and the digits. A "%" at the very end, or a "-" without a character on both sides,
    // stands for itself.
    for (size_t i = 0; i < set.size(); ++i) {
        char item = set[i];
        if (item == '.') return true;
        if (item == '%' && i + 1 < set.size()) {
            if (classMatches(set[++i], c)) return true;
        } else if (i + 2 < set.size() && set[i + 1] == '-') {
            if (c >= static_cast<unsigned char>(item) && c <= static_cast<unsigned char>(set[i + 2])) return true;
            // Steps over the dash and the range's end, which would otherwise be read again as
            // items of their own.
            i += 2;
        } else if (static_cast<unsigned char>(item) == c) {
            return true;
        }
    }
    return false;
}

// Each code is tested once, so a character named twice in the set is no more likely to be drawn.
// The returned reference stays valid as the cache grows, because std::map does not move its
// elements.
const std::string& charactersOf(std::string_view set) {
    static std::map<std::string, std::string, std::less<>> cache;
    if (auto it = cache.find(set); it != cache.end()) return it->second;
    std::string characters;
    for (int code = 0; code < 256; ++code)
        if (selects(set, static_cast<unsigned char>(code))) characters += static_cast<char>(code);
    return cache.emplace(std::string(set), std::move(characters)).first->second;
}
} // namespace

std::string random(int length, std::string_view characterSet) {
    const std::string& characters = charactersOf(characterSet);
    std::string out;
    // This also keeps the draw below from being asked for a range ending at -1 when the set
    // selects nothing.
    if (characters.empty() || length <= 0) return out;
    out.reserve(static_cast<size_t>(length));
    // The upper bound is the last index: "%d" selects ten characters, so the draw runs from 0 to
    // 9.
    for (int i = 0; i < length; ++i)
        out += characters[static_cast<size_t>(eng::random().range(0, static_cast<int64_t>(characters.size()) - 1))];
    return out;
}

} // namespace ksutil
