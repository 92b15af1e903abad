#pragma once
// The story texts of "Json/shortStory.json": picks the pages a screen is about to show (one chapter
// story, one side story, or everything the player has unlocked of a chapter for the album), steps
// through the pages of the story popup and moves the side-story counter of the save file on.
//
// Each row of the file is [anything, chapter, part, page text]; part 10 is the chapter story, parts
// 1-9 the side stories of the phase's steps. The file is read once, on first use.
#include <optional>
#include <string>
#include <vector>

#include "Module/object/object.h"
#include "eng/json.h"

class ScreenModel : public EventObject {
public:
    static constexpr const char* kFileName = "Json/shortStory.json";
    static constexpr int kChapterPart = 10;

    struct Row {
        int chapter = 0;
        int part = 0;
        std::string text;
    };

    std::optional<int> id;     // chapter of the last selection
    std::optional<int> ss_id;  // part of the last side-story selection
    std::vector<std::string> story;        // pages of the chapter story chosen by set
    std::vector<std::string> short_story;  // pages for the story popup (setSS, setAllSS)
    size_t popupPageCount = 0;             // pages short_story held when it was last filled

    // The chapter story's pages; "screen_model-set-finish" with id = the chapter.
    void set(std::optional<int> chapter);
    // One side story's pages; "screen_model-setSS-finish" with id = the part.
    void setSS(std::optional<int> chapter, std::optional<int> part);
    // What the album may show of a chapter: the revealed side stories of the chapter being played,
    // every page of any other; "screen_model-setAllSS-finish" with id = the chapter.
    void setAllSS(std::optional<int> chapter);
    // page + 1, announced with "screen_model-next-finish" while the popup has that page, otherwise
    // "screen_model-end-finish" (and nothing is returned).
    std::optional<int> next(std::optional<int> page);
    // shortStory + 1 in the save file (never past the phase's last step).
    void updateSS();
    // Forgets both selections.
    void init();

    // The decoded rows (read on first use; a missing or broken file gives none and is logged once).
    const std::vector<Row>& rows();
    // Reads rows from a JSON text (numbers or numeric texts for chapter and part); rows that do not
    // have that form are skipped.
    static std::vector<Row> parseRows(const eng::Json& file);
    // Tests: read the file again on next use, or use these rows instead of it.
    void reloadForTesting();
    void setRowsForTesting(std::vector<Row> rows) {
        rows_ = std::move(rows);
        loaded_ = true;
    }

private:
    std::vector<std::string> select(int chapter, bool (*keep)(int part, int limit), int limit);
    bool loaded_ = false;
    std::vector<Row> rows_;
};

ScreenModel& screen_model();

namespace screen_model_events {
inline constexpr const char* kSetFinish = "screen_model-set-finish";
inline constexpr const char* kSetSSFinish = "screen_model-setSS-finish";
inline constexpr const char* kSetAllSSFinish = "screen_model-setAllSS-finish";
inline constexpr const char* kNextFinish = "screen_model-next-finish";
inline constexpr const char* kEndFinish = "screen_model-end-finish";
}  // namespace screen_model_events
