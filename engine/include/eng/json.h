#pragma once
// JSON values are nlohmann's; these helpers never throw on bad input.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace eng {

using Json = nlohmann::json;

// The decoded value, or nothing when the text is not JSON.
std::optional<Json> parseJson(std::string_view text);

} // namespace eng
