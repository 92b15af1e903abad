// The one number rule and the readers over the open maps.
#include <gtest/gtest.h>

#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Model/account.h"
#include "Module/network/server_reply.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "test_support.h"

TEST(NumberRule, ANumberOrATextThatIsWhollyOne) {
    struct Case {
        eng::Json value;
        // An empty optional means the value is no number. Spaces around a text, hex and exponents
        // are accepted, while trailing letters, inf, nan and JSON's true are not.
        std::optional<double> expected;
    } cases[] = {
        {5, 5},          {2.5, 2.5},          {"12", 12},        {" 12 ", 12},     {"-3", -3},
        {"2.5", 2.5},    {"0x10", 16},        {"1e3", 1000},     {"12abc", {}},    {"lots", {}},
        {"", {}},        {" ", {}},           {"inf", {}},       {"nan", {}},      {true, {}},
        {nullptr, {}},   {eng::Json::array({1}), {}}, {eng::Json::object(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(numberOf(c.value), c.expected) << c.value.dump();
    // Fractions go to the nearest whole number, so 2.6 gives 3.
    EXPECT_EQ(integerOf("2.6"), 3);
    EXPECT_EQ(toNumber("7")->dump(), "7");  // whole numbers come back as integers
}

TEST(NumberRule, ReadersApplyItAndFallBack) {
    const eng::Json reply = {{"result", true}, {"my_item", "4"}, {"reason", "x"}, {"profile", {{"uid", 3}}},
                             {"off", false}, {"none", nullptr}};
    const Reader r(reply);
    EXPECT_EQ(r.integer("my_item", 0), 4);
    EXPECT_EQ(r.integer("reason", -1), -1);
    EXPECT_EQ(r.integer("missing", 9), 9);
    EXPECT_EQ(r.text("reason", ""), "x");
    EXPECT_FALSE(r.text("result").has_value());  // not a text
    EXPECT_TRUE(r.truthy("result"));
    EXPECT_FALSE(r.truthy("off"));
    EXPECT_FALSE(r.truthy("none"));
    // A key that holds null counts as absent.
    EXPECT_FALSE(r.has("none"));
    EXPECT_EQ(r.map("profile").integer("uid", 0), 3);
    // Asking for a map where a text is stored gives a reader without keys, so calls can be chained
    // without a check between them.
    EXPECT_FALSE(r.map("reason").has("uid"));
    EXPECT_FALSE(Reader(eng::Json::array()).has("x"));
    // "[1]" is valid JSON but no object, so it yields no map. An empty object does yield one.
    for (auto [body, isMap] : {std::pair{"[1]", false}, std::pair{"not json", false}, std::pair{"{}", true}}) {
        eng::HttpResponse http;
        http.response = body;
        EXPECT_EQ(ServerReply::decode(http).map() != nullptr, isMap) << body;
    }
}

TEST(NumberRule, ASaveKeyWithoutANumberReadsAsItsDefault) {
    TempFolders folders;
    // The file must be in place before init(), which reads it.
    writeText("playerInfo.txt", R"({"growth":"lots","storyPhase":"4","melo":"12abc"})");
    playerInfoData = eng::Json::object();
    playerInfo().init();
    EXPECT_EQ(savedInteger("growth"), 0);
    EXPECT_EQ(savedInteger("storyPhase"), 4);
    EXPECT_EQ(savedInteger("melo"), 0);
    // potionLimit is not in the file and reads as its default of 20. A key without a default, as
    // in the next check, gives an empty result.
    EXPECT_EQ(savedInteger("potionLimit"), 20);
    EXPECT_EQ(savedInteger("noSuchKey"), std::nullopt);

    // The growth counter starts from the default, not from the phase's cap.
    auto counter = Point::create("growth");
    // A limit of 30 tells the two outcomes apart: an unreadable saved value gives the default 0,
    // whereas a missing entry would give the limit.
    counter->limit = 30;
    counter->init();
    EXPECT_EQ(counter->point, 0);

    userInfoData = {{"interstitial", "3"}, {"ads_stage", "x"}};
    EXPECT_EQ(account::interstitial(), 3);
    EXPECT_EQ(account::adsStage(), 0);
    // Both maps are global, so they are emptied for the tests that follow.
    userInfoData = eng::Json::object();
    playerInfoData = eng::Json::object();
}
