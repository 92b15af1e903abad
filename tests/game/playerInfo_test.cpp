/*
 * Covers the player's save data from file to typed access. playerInfoData is the map in memory;
 * playerInfo() loads it from playerInfo.txt, fills in defaults, writes changes back and announces
 * them with a reload event, and the save functions read and write single keys on top of it. The
 * map is global and outlives a test, so the tests that load or save empty or replace it first,
 * with a TempFolders in scope for the files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Controller/playerInfo.h"
#include "Controller/save.h"
#include "Module/library/library.h"
#include "eng/clock.h"
#include "test_support.h"

namespace {
// A missing or unreadable file gives a null value, so the caller's comparison fails instead of the
// test breaking off on an empty optional.
eng::Json fileContent() {
    auto text = readText("playerInfo.txt");
    EXPECT_TRUE(text.has_value());
    return text ? eng::parseJson(*text).value_or(eng::Json()) : eng::Json();
}

// Replaces whole values of the defaults, so a case lists only the keys in which it differs.
eng::Json withDefaults(eng::Json changes) {
    eng::Json out = PlayerInfo::defaults();
    for (auto it = changes.begin(); it != changes.end(); ++it) out[it.key()] = it.value();
    return out;
}
} // namespace

TEST(PlayerInfo, FirstStartWritesExactlyTheDefaults) {
    TempFolders folders;
    playerInfoData = eng::Json::object();
    int reloads = 0;
    auto listener = makeListener([&](const Event& e) {
        ++reloads;
        // The event carries the map as it stands after the change, so a listener need not read it
        // again.
        EXPECT_EQ(e["data"], playerInfoData);
    });
    Subscription listening = playerInfo().addEventListener(listener);
    playerInfo().init();
    listening.reset();

    // Spelled out instead of taken from defaults(), so that an unintended change to a default is
    // noticed.
    eng::Json expected = {{"beganTime", 0}, {"rank", 0},        {"melo", 0},         {"growth", 0},
                          {"potion", 20},   {"potionLimit", 20}, {"feverTime", 0},    {"feverShare", 0},
                          {"shortStory", 1}, {"storyPhase", 1},  {"prologue", 0},     {"epilogue", 0},
                          {"tutorial", 0},  {"storyView", 1},    {"twitter", 0},      {"review", 0},
                          {"stage_share", 1}, {"share_date", 0}, {"is_share", 1},     {"is_fever", 0},
                          {"fevering", 0},  {"shareing", 0},     {"charge_diff", 3600}, {"chargeShare", 0}};
    EXPECT_EQ(fileContent(), expected);
    EXPECT_EQ(playerInfoData, expected);
    // These two keys have no default: they are absent until something stores them.
    EXPECT_FALSE(fileContent().contains("recoveryTime"));
    EXPECT_FALSE(fileContent().contains("share_data"));
    EXPECT_EQ(reloads, 1);
}

// Some keys are converted: storyPhase "5" becomes 5 and prologue " 1 " becomes 1, while text
// without a finite number, such as "x", "inf" or "nan", falls back to the default. Others, such as
// melo and twitter, keep a string as stored. Keys that are not known are dropped.
TEST(PlayerInfo, LoadConvertsAndDefaults) {
    struct Case {
        const char* stored;
        eng::Json expected;  // differences from the defaults
    } cases[] = {
        {R"({"storyPhase":"5","review":-3})", {{"storyPhase", 5}, {"review", -3}}},
        {R"({"storyPhase":"x"})", {}},
        {R"({})", {}},
        {R"([])", {}},
        {R"(not json at all)", {}},
        {R"({"storyPhase":"in)", {}},  // cut short by a crash of some older writer
        {R"({"melo":"12","growth":0,"potion":null})", {{"melo", "12"}, {"growth", 0}}},  // as stored
        {R"({"recoveryTime":"1700000000","share_date":"20260105"})",
         {{"recoveryTime", 1700000000}, {"share_date", 20260105}}},
        {R"({"recoveryTime":"soon","feverTime":true,"tutorial":2.5})", {{"tutorial", 2.5}}},
        {R"({"storyPhase":"inf","shortStory":"nan","prologue":" 1 "})", {{"prologue", 1}}},
        {R"({"share_data":{"t":"x"},"unknown":1,"twitter":"yes"})", {{"share_data", {{"t", "x"}}}, {"twitter", "yes"}}},
    };
    for (const Case& c : cases) {
        // A new one for each case, so no file is carried over from the case before.
        TempFolders folders;
        writeText("playerInfo.txt", c.stored);
        playerInfoData = eng::Json::object();
        playerInfo().init();
        eng::Json expected = withDefaults(c.expected);
        EXPECT_EQ(playerInfoData, expected) << c.stored;
        EXPECT_EQ(fileContent(), expected) << c.stored;  // the normalised map replaces the file
    }
}

TEST(PlayerInfo, SetWritesAtOnceAndUnknownKeysDoNotSurviveALoad) {
    TempFolders folders;
    playerInfoData = eng::Json::object();
    playerInfo().init();
    int reloads = 0;
    auto listener = makeListener([&](const Event&) { ++reloads; });
    Subscription listening = playerInfo().addEventListener(listener);

    playerInfo().set("growth", 0);
    EXPECT_EQ(fileContent()["growth"], 0);
    playerInfo().set("growth", 42);
    EXPECT_EQ(fileContent()["growth"], 42);
    // set accepts a key it doesn't know and writes it; the filter works on loading.
    playerInfo().set("oddKey", "kept for now");
    EXPECT_EQ(fileContent()["oddKey"], "kept for now");
    // One announcement for each of the three sets.
    EXPECT_EQ(reloads, 3);

    // A direct change and save writes without announcing it.
    playerInfoData["melo"] = 5;
    playerInfo().save();
    EXPECT_EQ(fileContent()["melo"], 5);
    EXPECT_EQ(reloads, 3);

    // Next start: the unknown key is gone.
    playerInfoData = eng::Json::object();
    // The map was emptied just before, so the 42 found below can only come from the file. load
    // returns 0 here and also rewrites the file without the unknown key.
    EXPECT_EQ(playerInfo().load(), 0);
    EXPECT_FALSE(playerInfoData.contains("oddKey"));
    EXPECT_FALSE(fileContent().contains("oddKey"));
    EXPECT_EQ(playerInfoData["growth"], 42);
}

TEST(PlayerInfo, SaveOfAnEmptyMapWritesTheDefaults) {
    TempFolders folders;
    playerInfoData = eng::Json::object();
    EXPECT_EQ(playerInfo().save(), 0);
    // Saving before anything was loaded must not leave an empty file content behind, so the
    // defaults are written in its place.
    EXPECT_EQ(fileContent(), PlayerInfo::defaults());
}

TEST(PlayerInfoDeathTest, MissingArgumentsStop) {
    // null and false both count as a missing value, whereas 0 is a proper one and is stored.
    EXPECT_DEATH(playerInfo().set("growth", nullptr), "Fatal error : not found value");
    EXPECT_DEATH(playerInfo().set("growth", false), "Fatal error : not found value");
    EXPECT_DEATH(playerInfo().set("", 1), "Fatal error : not found key");
    EXPECT_DEATH(playerInfo().setAll(nullptr), "Fatal error : not found data");
}

TEST(PlayerInfo, ASaveFileThatDoesNotParseIsKeptBesideTheNewOne) {
    TempFolders folders;
    // Fixes the time used in the name of the kept copy: 1,700,000,000,000 ms give the suffix
    // 1700000000 in seconds.
    eng::clock().useVirtual(1'700'000'000'000);
    writeText("playerInfo.txt", R"({"storyPhase":7,"melo":)");
    playerInfoData = eng::Json::object();
    playerInfo().init();
    // Nothing is rescued from the broken text: storyPhase is back at its default, and the 7
    // survives only in the copy.
    EXPECT_EQ(playerInfoData, PlayerInfo::defaults());
    EXPECT_EQ(fileContent(), PlayerInfo::defaults());
    EXPECT_EQ(readText("playerInfo.txt.damaged-1700000000"), std::string(R"({"storyPhase":7,"melo":)"));
    // The next start finds a good file and keeps nothing more aside.
    playerInfo().init();
    size_t kept = 0;
    // Adds 1 for each file name with the prefix, so a second copy made by the repeated init would
    // show up as 2.
    for (auto& entry : std::filesystem::directory_iterator(folders.documents()))
        kept += entry.path().filename().string().starts_with("playerInfo.txt.damaged-");
    EXPECT_EQ(kept, 1u);
    // The clock is shared, so it has to go back to real time for the tests that follow.
    eng::clock().useReal();
}

TEST(SaveAccessors, DamagedValuesReadInsideTheirRangeAndMissingOnesAsTheirDefault) {
    TempFolders folders;
    playerInfo().setAll(eng::Json::object());
    EXPECT_EQ(save::storyView(), 1);
    EXPECT_EQ(save::potionLimit(), 20);
    EXPECT_EQ(save::chargeDiff(), 3600);
    EXPECT_EQ(save::isShare(), 1);
    EXPECT_TRUE(save::stageShared());
    EXPECT_EQ(save::recoveryTime(), std::nullopt);
    EXPECT_EQ(save::points("melo"), 0);
    // A name that is no counter gives nullopt, which keeps it apart from a counter that stands at
    // 0.
    EXPECT_EQ(save::points("noSuchCounter"), std::nullopt);

    struct Case {
        const char* key;
        eng::Json stored;
        // A function, so that the value is read after it has been stored. Flags are turned into 1
        // or 0 and a missing value into 99, which lets one type cover all cases.
        std::function<int64_t()> read;
        int64_t expected;
    };
    // Numbers outside a range move to its nearest end: review runs from -12 to 1, so -40 reads as
    // -12 and 7 as 1. A flag is not clamped this way everywhere, as fevering 2 reads as false.
    const std::vector<Case> cases = {
        {"review", -40, [] { return save::review(); }, -12},
        {"review", 7, [] { return save::review(); }, 1},
        {"review", "-3", [] { return save::review(); }, -3},
        {"storyView", 0, [] { return save::storyView(); }, 1},
        {"potionLimit", -5, [] { return save::potionLimit(); }, 0},
        {"potionLimit", 45, [] { return save::potionLimit(); }, 45},
        {"potion", -2, [] { return save::potion().value_or(99); }, 0},
        {"potion", "lots", [] { return save::potion().value_or(99); }, 99},
        {"is_share", 5, [] { return save::isShare(); }, 1},
        {"feverTime", -100, [] { return save::feverTime(); }, 0},
        {"fevering", 2, [] { return save::fevering() ? 1 : 0; }, 0},
        {"twitter", "1", [] { return save::twitterBonus() ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        // Written past set, which keeps the damaged value in the map just as it is.
        playerInfoData[c.key] = c.stored;
        EXPECT_EQ(c.read(), c.expected) << c.key << " " << c.stored;
    }
}

TEST(SaveAccessors, WritersAnnounceTheReloadExceptTheQuietOne) {
    TempFolders folders;
    playerInfo().setAll(eng::Json::object());
    int reloads = 0;
    Subscription listening = playerInfo().addEventListener([&](const Event& e) {
        if (e.name == PlayerInfo::kReload) ++reloads;
    });
    save::setStoryPhase(4);
    save::setFeverRecovering(true);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(fileContent()["is_fever"], 1);  // a flag is written as the number the file keeps
    // The quiet writer reaches the file but sends no reload, so listeners don't learn of the new
    // value.
    save::setReviewQuietly(-4);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(fileContent()["review"], -4);
    EXPECT_EQ(fileContent()["storyPhase"], 4);
}
