/*
 * Pins down the ksutil string helpers with small fixed inputs: splitting paths, testing prefixes,
 * turning JSON values into text and drawing random strings. The tests are independent of one
 * another, and the last one seeds the engine's generator before it draws.
 */
#include <gtest/gtest.h>

#include <set>

#include "Module/ksutil/ksutil.h"
#include "eng/random.h"

TEST(Ksutil, PathParts) {
    struct Case {
        const char* path;
        const char* base;
        const char* dir;
    } cases[] = {
        {"a/b/c.png", "c.png", "a/b/"},
        {"c.png", "c.png", ""},
        {"x/tex.dds", "tex", "x/"},
        {"http://host/img/a.dds.png", "a.dds.png", "http://host/img/"},
        {"dir/", "", "dir/"},
    };
    for (const Case& c : cases) {
        // A trailing .dds is dropped from the base name but .png stays: x/tex.dds gives tex, while
        // a.dds.png is kept whole.
        EXPECT_EQ(ksutil::basename(c.path), c.base) << c.path;
        EXPECT_EQ(ksutil::getPath(c.path), c.dir) << c.path;
    }
    // The second argument replaces the slash as separator; the cut falls after its last
    // occurrence, which is kept.
    EXPECT_EQ(ksutil::getPath("a.b.c", "."), "a.b.");
}

TEST(Ksutil, StartsWithAndToString) {
    EXPECT_TRUE(ksutil::startsWith("http://x", "http://"));
    EXPECT_FALSE(ksutil::startsWith("local://x", "http://"));
    EXPECT_TRUE(ksutil::startsWith("abc", ""));
    EXPECT_FALSE(ksutil::startsWith("ab", "abc"));

    EXPECT_EQ(ksutil::my_tostring(eng::Json{{"a", 1}, {"b", "x"}}), "{a=1,b=x}");
    EXPECT_EQ(ksutil::my_tostring(eng::Json::object()), "{}");
    EXPECT_EQ(ksutil::my_tostring(eng::Json{{"m", {{"n", true}}}}), "{m={n=true}}");
    EXPECT_EQ(ksutil::my_tostring(7), "7");
    EXPECT_EQ(ksutil::my_tostring(0.5), "0.5");
    EXPECT_EQ(ksutil::my_tostring("t"), "t");
}

TEST(Ksutil, RandomDrawsFromTheCharacterSet) {
    eng::random().seed(42);
    std::set<char> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = ksutil::random(7, "%l%d");
        ASSERT_EQ(id.size(), 7u);
        for (char c : id) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << int(c);
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 36u);  // 1400 draws reach every one of the 36 characters

    std::set<unsigned char> all;
    for (int i = 0; i < 100; ++i)
        for (char c : ksutil::random(100)) all.insert(static_cast<unsigned char>(c));
    // Without a character set any byte value may come, so 100 strings of 100 draws are enough to
    // meet all 256.
    EXPECT_EQ(all.size(), 256u);
    EXPECT_TRUE(ksutil::random(5, "").empty());
    EXPECT_EQ(ksutil::random(3, "x"), "xxx");
}
