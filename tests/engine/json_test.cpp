/*
 * JSON parsing is checked at its limits: nesting up to and past a fixed depth, and text that is
 * malformed. The parser returns an empty optional and fills in a reason when it refuses a text.
 */
#include <gtest/gtest.h>

#include <string>

#include "eng/json.h"

namespace {

// Repeats the opening and closing text around the inner part, so a depth of 3 gives "[[[]]]" and
// two objects around 1 give {"a":{"a":1}}.
std::string nested(int depth, const std::string& open = "[", const std::string& close = "]",
                   const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(Json, NestingDeeperThanTheCapIsNotJson) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Only brackets that open a level count towards the cap, so the two string cases pass however
    // many they hold. The escaped quote would end its string early for a scanner that ignored
    // backslashes.
    const Case cases[] = {
        {"at the cap", nested(eng::kMaxJsonDepth), true},
        {"one past the cap", nested(eng::kMaxJsonDepth + 1), false},
        {"a reply 60,000 deep", R"({"result":true,"profile":)" + nested(60000) + "}", false},
        {"objects 100,000 deep", nested(100000, R"({"a":)", "}", "1"), false},
        {"brackets inside a string", R"({"t":")" + std::string(100000, '[') + R"("})", true},
        {"an escaped quote does not end the string", R"({"t":"\"[[[[[[", "u":1})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto value = eng::parseJson(c.text, &error);
        EXPECT_EQ(value.has_value(), c.accepted) << error;
        if (value) {
            eng::Json copy = *value;  // copying and writing recurse: both must survive
            EXPECT_EQ(copy.dump(), eng::Json::parse(c.text).dump());
        } else {
            // The reason must name the depth, since a text refused for some other fault would
            // otherwise pass as well.
            EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
        }
    }
}

TEST(Json, TextThatIsNotJsonGivesAReason) {
    for (const char* text : {"", "{", "12abc", "{\"a\":1,}", "[1]]"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(eng::parseJson(text, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    // A null inside a valid document is a value, distinct from the empty optional that marks a
    // failed parse.
    EXPECT_EQ(eng::parseJson(R"({"a":[1,{"b":null}]})")->at("a")[1].at("b"), nullptr);
}

} // namespace
