#pragma once
// The prologue's pages from "Json/prologue.json" (rows in the story file's form; only the page
// text, the fourth element, is read, and rows without one are skipped). Read once, on first use.
#include <string>
#include <vector>

class PrologueModel {
public:
    static constexpr const char* kFileName = "Json/prologue.json";
    // The page texts in file order.
    const std::vector<std::string>& data();
    void reloadForTesting() { loaded_ = false; }

private:
    bool loaded_ = false;
    std::vector<std::string> data_;
};

PrologueModel& prologue_model();
