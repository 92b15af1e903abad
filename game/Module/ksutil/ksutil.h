#pragma once
// Small text and path functions used by the image factory, the library, the gathering screen's
// flowers and the rewarded-video session ids. They live in a namespace of their own because the
// C library already has functions called basename and random.
#include <string>
#include <string_view>

#include "eng/json.h"

namespace ksutil {

// The part after the last "/", with a final ".dds" removed.
std::string basename(std::string_view path);
// The part up to and including the last separator; empty when the path has none.
std::string getPath(std::string_view path, std::string_view separator = "/");
bool startsWith(std::string_view text, std::string_view prefix);
// A map as {key=value,...} in the map's own order; anything else as its text form.
std::string my_tostring(const eng::Json& value);
// `length` characters, each drawn uniformly from the characters (codes 0-255) that the set selects.
// The set is written as character classes: "%l%d" is a-z and 0-9, "." is every character.
std::string random(int length, std::string_view characterSet = ".");

} // namespace ksutil

// The file-name part of a path (after the last "/"), used for debug labels.
std::string basenameOf(std::string_view path);
using ksutil::my_tostring;
