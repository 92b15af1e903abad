/*
 * Turns the rows of the story file into page lists for the screens. Rows are decoded once and
 * kept; set, setSS and setAllSS each filter them by chapter and part, store the resulting pages in
 * the model and then announce the selection, so listeners find the pages ready. next does not hold
 * a position: the caller passes its page and gets the following one, checked against the page
 * count of the last popup selection. The side-story counter itself lives in the save data.
 */
#include "Model/screen_model.h"

#include <cmath>

#include "Controller/save.h"
#include "Model/story_file.h"
#include "Module/library/reader.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"

namespace {
const char* const kNotFoundId = "Fatal error : not found id";
const char* const kNotFoundSsId = "Fatal error : not found ss_id";

// A chapter or part number written as a number or as numeric text.
std::optional<int> rowNumber(const eng::Json& value) {
    auto number = toNumber(value);
    if (!number) return std::nullopt;
    const double v = number->get<double>();
    // A fraction such as 2.5 is refused rather than rounded to another chapter, and the size limit
    // keeps the cast to int within range.
    if (v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    return static_cast<int>(v);
}

// The unused second parameter gives the three filters one signature, so select can take any of
// them.
bool isChapterStory(int part, int) { return part == ScreenModel::kChapterPart; }
bool isAnyPart(int, int) { return true; }
// The comparison is strict: with nextStep 4, parts 1 to 3 pass and part 4 is still hidden.
bool isRevealed(int part, int nextStep) { return part < nextStep; }
}  // namespace

ScreenModel& screen_model() { return AppObject<ScreenModel>::get(); }

std::vector<ScreenModel::Row> ScreenModel::parseRows(const eng::Json& file) {
    std::vector<Row> out;
    if (!file.is_array()) return out;
    for (const eng::Json& row : file) {
        // The size check comes first because elements 1 to 3 are read by index after it.
        if (!row.is_array() || row.size() < 4 || !row[3].is_string()) continue;
        auto chapter = rowNumber(row[1]);
        auto part = rowNumber(row[2]);
        if (!chapter || !part) continue;
        out.push_back({*chapter, *part, row[3].get<std::string>()});
    }
    return out;
}

const std::vector<ScreenModel::Row>& ScreenModel::rows() {
    if (!loaded_) {
        // Set before reading, so a failed read counts as loaded and yields no rows until
        // reloadForTesting clears the flag.
        loaded_ = true;
        auto file = readStoryFile(kFileName);
        rows_ = file ? parseRows(*file) : std::vector<Row>{};
    }
    return rows_;
}

void ScreenModel::reloadForTesting() {
    loaded_ = false;
    rows_.clear();
}

// Pages come out in file order, since nothing sorts them by part; limit is only passed through to
// keep.
std::vector<std::string> ScreenModel::select(int chapter, bool (*keep)(int part, int limit), int limit) {
    std::vector<std::string> pages;
    for (const Row& row : rows())
        if (row.chapter == chapter && keep(row.part, limit)) pages.push_back(row.text);
    return pages;
}

void ScreenModel::set(std::optional<int> chapter) {
    if (!chapter) fatal(kNotFoundId);
    id = *chapter;
    story = select(*chapter, isChapterStory, 0);
    dispatchEvent(Event(screen_model_events::kSetFinish, {{"id", *chapter}}));
}

void ScreenModel::setSS(std::optional<int> chapter, std::optional<int> part) {
    if (!chapter) fatal(kNotFoundId);
    if (!part) fatal(kNotFoundSsId);
    id = *chapter;
    ss_id = *part;
    short_story.clear();
    for (const Row& row : rows())
        if (row.chapter == *chapter && row.part == *part) short_story.push_back(row.text);
    // next relies on this count, so it must be renewed whenever short_story is refilled.
    popupPageCount = short_story.size();
    dispatchEvent(Event(screen_model_events::kSetSSFinish, {{"id", *part}}));
}

void ScreenModel::setAllSS(std::optional<int> chapter) {
    if (!chapter) fatal(kNotFoundId);
    id = *chapter;
    // The chapter being played shows only the side stories revealed so far; any other chapter
    // (or every chapter once the story is over) shows all its pages, the chapter story included.
    if (*chapter == save::storyPhase())
        short_story = select(*chapter, isRevealed, save::shortStory());
    else
        short_story = select(*chapter, isAnyPart, 0);
    popupPageCount = short_story.size();
    dispatchEvent(Event(screen_model_events::kSetAllSSFinish, {{"id", *chapter}}));
}

std::optional<int> ScreenModel::next(std::optional<int> page) {
    if (!page) fatal(kNotFoundId);
    const int k = *page + 1;
    // Pages count from 1, so page 0 leads to the first. With three pages, 2 gives 3, while 3
    // announces the end with id 4. The test for k >= 1 comes before the cast because a negative
    // number would turn into a huge size_t.
    if (k >= 1 && static_cast<size_t>(k) <= popupPageCount) {
        dispatchEvent(Event(screen_model_events::kNextFinish, {{"id", k}}));
        return k;
    }
    dispatchEvent(Event(screen_model_events::kEndFinish, {{"id", k}}));
    return std::nullopt;
}

void ScreenModel::updateSS() {
    // At the last step the counter stays where it is, and the same value is saved again.
    const int next = std::min(save::shortStory() + 1, save::kLastStep);
    save::setShortStory(next);
}

// Only the page lists are emptied; id, ss_id and popupPageCount keep the values of the last
// selection.
void ScreenModel::init() {
    story.clear();
    short_story.clear();
}
