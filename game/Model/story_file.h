#pragma once
// Reading a shipped story file: its JSON, or nothing (logged once per file) when it is missing or
// not JSON, so a broken file costs the pages it held and nothing else.
#include <optional>
#include <string>

#include "eng/json.h"

std::optional<eng::Json> readStoryFile(const std::string& resourcePath);
