#pragma once
// JSON values are nlohmann's; these helpers never throw on bad input.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

using Json = nlohmann::json;

// Deepest nesting of arrays and objects that parseJson accepts. Copying and writing a value
// recurse once per level, so anything much deeper would run out of stack; nothing we read or
// receive comes near this.
constexpr int kMaxJsonDepth = 512;

// The decoded value, or nothing when the text is not JSON (nested deeper than kMaxJsonDepth
// counts as not JSON); error, when given, gets the reason.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

} // namespace eng
