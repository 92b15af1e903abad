#pragma once
// Reading the story files the way the game does: rows whose positions 2-4 are chapter, part and text.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "asset_paths.h"

namespace assets_test {

nlohmann::json readJson(const std::string& relative);

// Chapter and part numbers may be written as numbers or numeric text.
std::optional<int> asNumber(const nlohmann::json& v);

struct Page {
    std::string id;
    int chapter = 0, part = 0;
    std::string text;
};
std::vector<Page> storyPages();    // "Json/shortStory.json"
std::vector<Page> prologuePages();  // "Json/prologue.json", rows with a text only

}  // namespace assets_test
