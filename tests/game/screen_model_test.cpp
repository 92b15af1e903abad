// The story data: page selection from the story file's rows, the popup's paging, the side-story
// counter, broken story files, and the story keys of a damaged save file.
#include <gtest/gtest.h>

#include <fstream>

#include "Controller/playerInfo.h"
#include "Controller/save.h"
#include "Model/prologue_model.h"
#include "Model/screen_model.h"
#include "main.h"
#include "test_support.h"

namespace {

// Points the resource folder at a temporary one, so that a test can supply its own story files in
// place of the shipped ones. The story models are shared objects that keep what they have loaded,
// hence the resets around a test and the reload after a file is written.
class StoryData : public ::testing::Test {
protected:
    void SetUp() override {
        game::resetForTesting();
        namespace fs = std::filesystem;
        // An output stream does not create missing folders, so Json must exist before a test
        // writes into it.
        fs::create_directories(folders.root() / "resources" / "Json");
        eng::storage().setRoots(folders.root() / "resources", folders.documents(), folders.temporary());
        playerInfoData = eng::Json::object();
        playerInfo().setAll(eng::Json::object());
        subscription = screen_model().addEventListener([this](const Event& e) { seen.push_back(e.name + " " + e["id"].dump()); });
    }
    void TearDown() override {
        // Goes back to the shipped assets while the temporary folder still exists, since members
        // are destroyed after TearDown.
        eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", {}, {});
        game::resetForTesting();
    }
    void writeResource(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the models reload.
        std::ofstream(folders.root() / "resources" / name) << text;
        screen_model().reloadForTesting();
        prologue_model().reloadForTesting();
    }
    TempFolders folders;
    Subscription subscription;
    std::vector<std::string> seen;
};

// Chapter 2 has two side stories, its chapter story (part 10) written among them, and numbers given
// as text; chapter 3 has one side story.
const char* const kRows = R"([
  ["a", 2, 1, "2-1 p1"], ["b", "2", "1", "2-1 p2"], ["c", 2, 10, "2-story p1"],
  ["d", 2, 2, "2-2 p1"], ["e", "2", 10, "2-story p2"], ["f", 3, 1, "3-1 p1"],
  ["bad row"], [1, 2], ["g", "x", 1, "no chapter"], ["h", 2, 1, 7]
])";

TEST_F(StoryData, SelectionsKeepTheMatchingPagesInFileOrder) {
    writeResource("Json/shortStory.json", kRows);
    screen_model().set(2);
    // A chapter's own story is the rows with part 10. Row d stands between c and e in the file and
    // is skipped, and the "2" and 2 of these rows select the same chapter.
    EXPECT_EQ(screen_model().story, (std::vector<std::string>{"2-story p1", "2-story p2"}));
    screen_model().setSS(2, 1);
    // Row h also belongs to part 1 of chapter 2, but its page is the number 7 instead of a text,
    // so it is left out.
    EXPECT_EQ(screen_model().short_story, (std::vector<std::string>{"2-1 p1", "2-1 p2"}));
    EXPECT_EQ(screen_model().ss_id, 1);
    screen_model().set(5);  // no rows: an empty selection, still announced
    EXPECT_TRUE(screen_model().story.empty());
    // The two selections announce different numbers: set() sends the chapter, setSS() the part
    // within it.
    EXPECT_EQ(seen, (std::vector<std::string>{"screen_model-set-finish 2", "screen_model-setSS-finish 1",
                                              "screen_model-set-finish 5"}));
}

TEST_F(StoryData, TheAlbumSelectionShowsWhatThePlayerHasUnlocked) {
    writeResource("Json/shortStory.json", kRows);
    struct Case {
        int phase, shortStory, chapter;
        std::vector<std::string> pages;
    };
    // In the chapter being played, the pages are those of parts below shortStory: 2 gives part 1,
    // and 10 gives parts 1 and 2 but not part 10 itself. Chapters already passed show all their
    // parts, with the chapter story where it stands in the file.
    const std::vector<Case> cases = {
        {2, 1, 2, {}},                                    // the chapter being played, nothing revealed
        {2, 2, 2, {"2-1 p1", "2-1 p2"}},                  // one piece revealed
        {2, 10, 2, {"2-1 p1", "2-1 p2", "2-2 p1"}},       // every piece, still no chapter story
        {3, 1, 2, {"2-1 p1", "2-1 p2", "2-story p1", "2-2 p1", "2-story p2"}},  // an earlier chapter
        {12, 1, 3, {"3-1 p1"}},                           // the story is over: everything
    };
    for (const Case& c : cases) {
        playerInfo().set("storyPhase", c.phase);
        playerInfo().set("shortStory", c.shortStory);
        screen_model().setAllSS(c.chapter);
        EXPECT_EQ(screen_model().short_story, c.pages) << c.phase << "/" << c.shortStory;
        EXPECT_EQ(screen_model().popupPageCount, c.pages.size());
    }
}

TEST_F(StoryData, NextTurnsThePopupsPagesThenAnnouncesTheEnd) {
    writeResource("Json/shortStory.json", R"([["a",1,1,"p1"],["b",1,1,"p2"],["c",1,1,"p3"]])");
    screen_model().setSS(1, 1);
    // Drops the event of setSS(), so that the log starts with the first page turn.
    seen.clear();
    EXPECT_EQ(screen_model().next(1), 2);
    EXPECT_EQ(screen_model().next(2), 3);
    // next() takes the page just read and returns the one to show. After page 3 of 3 there is
    // none, and the end event carries 4, one past the last page.
    EXPECT_EQ(screen_model().next(3), std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"screen_model-next-finish 2", "screen_model-next-finish 3",
                                              "screen_model-end-finish 4"}));
    screen_model().setSS(1, 4);  // an empty selection ends at once
    EXPECT_EQ(screen_model().next(1), std::nullopt);
}

TEST_F(StoryData, ABrokenStoryFileGivesNoPagesAndNoCrash) {
    // Three kinds of unusable file: text that does not parse, valid JSON that is not a list, and a
    // list without rows.
    for (const char* text : {"not json", R"({"rows":[]})", "[]"}) {
        writeResource("Json/shortStory.json", text);
        writeResource("Json/prologue.json", text);
        screen_model().set(1);
        screen_model().setAllSS(1);
        EXPECT_TRUE(screen_model().story.empty()) << text;
        EXPECT_EQ(screen_model().next(1), std::nullopt);
        EXPECT_TRUE(prologue_model().data().empty());
    }
    std::filesystem::remove(folders.root() / "resources" / "Json" / "shortStory.json");
    // Without the reload the model would go on using the rows it already holds, and the missing
    // file would not be noticed.
    screen_model().reloadForTesting();
    screen_model().set(1);
    EXPECT_TRUE(screen_model().story.empty());
}

TEST_F(StoryData, ThePrologueKeepsThePageTextsOfItsRows) {
    // The page text is the fourth field. The middle row has just three, so it is dropped and the
    // other two keep their order.
    writeResource("Json/prologue.json", R"([["p1",0,0,"one"],["short",0,0],["p2",0,0,"two"]])");
    EXPECT_EQ(prologue_model().data(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(StoryData, StoryKeysOutOfRangeAreClampedWhenReadAndNeverWrittenBackWorse) {
    struct Case {
        eng::Json stored;
        int phase, step, tutorial;
    };
    // One stored value is tried under three keys with different ranges: phase 1 to 12, step 1 to
    // 10, tutorial 0 to 4. So 13 reads as 12, 10 and 4, while "x", which is no number, reads as 1,
    // 1 and 0. The text "7" counts as 7, and 5.4 is rounded to 5 before the tutorial's cap of 4
    // applies.
    const std::vector<Case> cases = {
        {0, 1, 1, 0}, {13, 12, 10, 4}, {-1, 1, 1, 0}, {"x", 1, 1, 0}, {"7", 7, 7, 4}, {5.4, 5, 5, 4},
    };
    for (const Case& c : cases) {
        // Written straight into the map, so the bad value is there as a damaged save file would
        // leave it.
        playerInfoData["storyPhase"] = c.stored;
        playerInfoData["shortStory"] = c.stored;
        playerInfoData["tutorial"] = c.stored;
        EXPECT_EQ(save::storyPhase(), c.phase) << c.stored;
        EXPECT_EQ(save::shortStory(), c.step) << c.stored;
        EXPECT_EQ(save::tutorial(), c.tutorial) << c.stored;
    }
    // A step above the range comes back as 10 and is not raised further, while a normal step of 4
    // moves on to 5.
    playerInfoData["shortStory"] = 13;
    screen_model().updateSS();
    EXPECT_EQ(playerInfoData["shortStory"], 10);
    playerInfoData["shortStory"] = 4;
    screen_model().updateSS();
    EXPECT_EQ(playerInfoData["shortStory"], 5);
    // Reads the file itself, because the map alone would not show that updateSS() also saves.
    auto file = eng::readFile(folders.documents() / PlayerInfo::kFileName);
    ASSERT_TRUE(file);
    EXPECT_EQ((*eng::parseJson(*file))["shortStory"], 5);
}

}  // namespace
