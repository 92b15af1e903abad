/*
 * Sorts addresses by what may be done with them: load from the web, read from the app's own files,
 * or hand to another app. The checks look only at the text and open nothing.
 */
#include "eng/address.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace eng {

namespace {
// The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
bool schemeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Only url is lowered, so scheme must be given in lower case. Since ':' must follow directly,
// "https:" does not match "http".
bool hasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() < scheme.size() + 1 || url[scheme.size()] != ':') return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

// The store apps of both phone systems and the LINE app (the share plug-in opens it).
constexpr std::string_view kOutsideSchemes[] = {"http", "https", "market", "itms-apps", "itms-appss", "itms", "line"};
} // namespace

// The result points into url, keeps its letter case and is empty when there is no valid scheme.
std::string_view schemeOf(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])) || !std::all_of(scheme.begin(), scheme.end(), schemeChar))
        return {};
    return scheme;
}

bool isWebAddress(std::string_view url) {
    return (hasScheme(url, "http") || hasScheme(url, "https")) && url.substr(url.find(':') + 1).starts_with("//");
}

bool isShippedName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find(':') != std::string_view::npos) return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    // No step out of the folder: ".." as a whole part of the path.
    size_t start = 0;
    // "a/../b" is refused, while "a..b" passes as an ordinary name. After a trailing slash, start
    // equals the size and the last part is empty.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

bool mayOpenOutside(std::string_view url) {
    return std::any_of(std::begin(kOutsideSchemes), std::end(kOutsideSchemes),
                       [&](std::string_view scheme) { return hasScheme(url, scheme); }) &&
           url.find('\0') == std::string_view::npos;
}

} // namespace eng
