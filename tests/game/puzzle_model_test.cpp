/*
 * Checks the nine-cell puzzle state from outside, through the JSON file it writes and the events
 * it sends. The file holds a list of nine flags, 0 for covered and 1 for revealed. An unlock
 * writes the file, then sends a reload event followed by its finish event, both with the whole
 * list. The fixture logs events as name and data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Model/puzzle_model.h"
#include "Module/library/library.h"
#include "test_support.h"

namespace {

class PuzzleModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = makeListener([this](const Event& e) { events.push_back(e.name + " " + e["data"].dump()); });
        listening = model.addEventListener(listener);
    }
    std::string file() const { return readText(PuzzleModel::kFileName).value_or("<missing>"); }

    TempFolders folders;
    PuzzleModel model;
    Listener listener;
    // Declared after the model and the listener, so it is destroyed before them.
    Subscription listening;
    std::vector<std::string> events;
};

TEST_F(PuzzleModelTest, FirstRunWritesNineZeros) {
    model.init();
    EXPECT_EQ(file(), "[0,0,0,0,0,0,0,0,0]");
    EXPECT_EQ(events, std::vector<std::string>{"puzzle_model-reload [0,0,0,0,0,0,0,0,0]"});
}

TEST_F(PuzzleModelTest, StoredStatesAreReadSafely) {
    struct Case {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"[1,0,1,0,0,0,0,0,1]", "[1,0,1,0,0,0,0,0,1]"},
        {"not json", "[0,0,0,0,0,0,0,0,0]"},
        {"[]", "[0,0,0,0,0,0,0,0,0]"},
        {"{\"a\":1}", "[0,0,0,0,0,0,0,0,0]"},
        {"[1,1]", "[1,1,0,0,0,0,0,0,0]"},
        {"[1,\"x\",null,2,0,0,0,0,0,1,1]", "[1,0,0,1,0,0,0,0,0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writeText(PuzzleModel::kFileName, c.stored);
        model.init();
        // The file is compared, not the model, so init() must also write the repaired list back.
        // In the last row "x" and null become 0, 2 becomes 1, and the tenth and eleventh entries
        // are cut.
        EXPECT_EQ(file(), c.loaded);
    }
}

TEST_F(PuzzleModelTest, UnlocksSurviveARestartAndResetCoversEverything) {
    model.init();
    // Cells are numbered from 1, so cell 9 is the last entry of the list.
    for (int cell : {9, 6, 3}) model.unlock(cell);
    EXPECT_EQ(events.back(), "puzzle_model-unlock-finish [0,0,1,0,0,1,0,0,1]");
    EXPECT_EQ(events[events.size() - 2], "puzzle_model-reload [0,0,1,0,0,1,0,0,1]");

    // A second model starts without the first one's state, so what it shows was read from the
    // file.
    PuzzleModel restarted;
    restarted.init();
    EXPECT_EQ(restarted.dataJson().dump(), "[0,0,1,0,0,1,0,0,1]");
    EXPECT_TRUE(restarted.isRevealed(9));
    EXPECT_FALSE(restarted.isRevealed(1));

    restarted.reset();
    EXPECT_EQ(file(), "[0,0,0,0,0,0,0,0,0]");
}

TEST_F(PuzzleModelTest, UnlockOfANumberThatIsNoCell) {
    model.init();
    events.clear();
    // With the file removed, finding it again below proves that unlock(10) wrote it, although no
    // flag changed.
    std::filesystem::remove(folders.documents() / PuzzleModel::kFileName);
    model.unlock(10);
    EXPECT_EQ(file(), "[0,0,0,0,0,0,0,0,0]");  // still written
    EXPECT_EQ(events.size(), 2u);               // and both events sent
    EXPECT_DEATH(model.unlock(std::nullopt), "Fatal error : not found id");
    EXPECT_DEATH(model.get(std::nullopt), "Fatal error : not found id");
}

TEST_F(PuzzleModelTest, ReadOperations) {
    model.init();
    model.unlock(2);
    events.clear();
    model.get(2);
    model.get(3);
    model.getList();
    // get() sends the single flag of its cell: 1 for the unlocked cell 2, 0 for cell 3.
    EXPECT_EQ(events, (std::vector<std::string>{"puzzle_model-get-finish 1", "puzzle_model-get-finish 0",
                                                "puzzle_model-getList-finish [0,1,0,0,0,0,0,0,0]"}));
}

} // namespace
