/*
 * Reads the story files into Page rows: a file is parsed without exceptions, rows of the wrong
 * shape are skipped, and an unreadable file yields no pages.
 */
#include "story_data.h"

#include <fstream>

namespace assets_test {

nlohmann::json readJson(const std::string& relative) {
    std::ifstream in(resource(relative));
    // The false turns exceptions off: a missing or malformed file gives a discarded value, which
    // is not an array, so pagesOf returns an empty list.
    return nlohmann::json::parse(in, nullptr, false);
}

std::optional<int> asNumber(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // "12" gives 12, while "", "-3" and "1a" give nothing, which pagesOf stores as 0.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        return std::stoi(s);
    }
    return std::nullopt;
}

namespace {

std::vector<Page> pagesOf(const std::string& file) {
    std::vector<Page> pages;
    const auto rows = readJson(file);
    if (!rows.is_array()) return pages;
    for (const auto& row : rows) {
        if (!row.is_array() || row.size() < 4 || !row[3].is_string()) continue;
        Page p;
        p.id = row[0].is_string() ? row[0].get<std::string>() : "";
        p.chapter = asNumber(row[1]).value_or(0);
        p.part = asNumber(row[2]).value_or(0);
        p.text = row[3].get<std::string>();
        pages.push_back(p);
    }
    return pages;
}

}  // namespace

std::vector<Page> storyPages() { return pagesOf("Json/shortStory.json"); }
std::vector<Page> prologuePages() { return pagesOf("Json/prologue.json"); }

}  // namespace assets_test
