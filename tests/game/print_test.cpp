/*
 * Swaps the output function g::print for one that collects the texts of a call, then checks what
 * print() and ksprint() pass to it. The module takes over g::isDebug when loadPrintModule() runs,
 * so switchOn() sets the flag and loads in that order. Output function, flag and registered
 * secrets are global, which is why TearDown puts them back. The last test checks fatal() on its
 * own, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Module/main_config/main_config.h"
#include "Module/print/print.h"

namespace {
class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g::print;
        g::print = [this](const std::vector<std::string>& values) { lines.push_back(values); };
    }
    void TearDown() override {
        // The collecting function holds a pointer to this fixture, so it has to be replaced before
        // the fixture is destroyed.
        g::print = saved_;
        g::isDebug = false;
        loadPrintModule(g::isDebug);
        clearSecretsForTesting();
    }
    void switchOn(bool on) {
        g::isDebug = on;
        loadPrintModule(g::isDebug);
    }
    std::vector<std::vector<std::string>> lines;

private:
    std::function<void(const std::vector<std::string>&)> saved_;
};
} // namespace

TEST_F(DebugOutput, SilentWhileTheSwitchIsOff) {
    switchOn(false);
    print("a", 1, eng::Json{{"k", "v"}});
    print(eng::Json{{"nested", {{"x", 1}}}});
    ksprint("hello");
    EXPECT_TRUE(lines.empty());
}

TEST_F(DebugOutput, TheSwitchIsReadWhenTheModuleLoads) {
    switchOn(false);
    g::isDebug = true;  // changed afterwards: still silent until the module is loaded again
    print("x");
    EXPECT_TRUE(lines.empty());
    loadPrintModule(g::isDebug);
    print("x");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DebugOutput, LabelAndNineValuesOnOneLine) {
    switchOn(true);
    // __LINE__ + 1 names the line directly below, so nothing may be put between this statement and
    // the print() call.
    int line = __LINE__ + 1;
    print("a", 2, 2.5, true, nullptr, "f", "g", "h", "i", "dropped");
    ASSERT_EQ(lines.size(), 1u);
    // The label takes the file name without its folder. nullptr becomes an empty text, and the
    // tenth value, "dropped", is cut off.
    std::vector<std::string> expected{"print_test.cpp:" + std::to_string(line) + ":", "a", "2", "2.5", "true", "",
                                      "f", "g", "h", "i"};
    EXPECT_EQ(lines[0], expected);

    lines.clear();
    line = __LINE__ + 1;
    ksprint("one line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0], "print_test.cpp:" + std::to_string(line) + ":");
    EXPECT_EQ(lines[0][1], "one line");
    EXPECT_EQ(lines[0].size(), 10u);  // absent values are empty texts
    EXPECT_EQ(lines[0][2], "");
}

TEST_F(DebugOutput, NestedMapIsDumpedWithBracesAndIndent) {
    switchOn(true);
    eng::Json map = {{"a", 1}, {"b", {{"c", "x"}, {"d", {{"e", 2}}}}}, {"f", "y"}};
    int line = __LINE__ + 1;
    // A map as first value switches to the dump, and the second argument leaves no trace in it.
    // Nesting adds three spaces per level after the "### " prefix, so c is indented by three and e
    // by six.
    print(map, "ignored");
    std::vector<std::string> flat;
    for (auto& l : lines) {
        // Stops the test before l[0] could be read from an empty list.
        ASSERT_EQ(l.size(), 1u);
        flat.push_back(l[0]);
    }
    std::vector<std::string> expected{
        "print_test.cpp:" + std::to_string(line) + ":",
        "### a: 1",
        "### b",
        "### {",
        "###    c: x",
        "###    d",
        "###    {",
        "###       e: 2",
        "###    }",
        "### }",
        "### f: y",
    };
    EXPECT_EQ(flat, expected);
}

TEST_F(DebugOutput, AccountTokenNeverAppears) {
    switchOn(true);
    addSecret("s3cr3t-token");
    print("reply", R"({"token":"s3cr3t-token","uid":7})");
    // "another" was never registered as a secret, so it has to be hidden because of its key,
    // token, even inside a nested map.
    print(eng::Json{{"profile", {{"token", "another"}, {"uid", 7}}}});
    ksprint("token=s3cr3t-token!");
    for (auto& l : lines)
        for (auto& value : l) {
            EXPECT_EQ(value.find("s3cr3t-token"), std::string::npos) << value;
            EXPECT_EQ(value.find("another"), std::string::npos) << value;
        }
    // The secret is replaced inside the text, and the characters around it stay.
    EXPECT_EQ(lines.back()[1], std::string("token=") + kRedacted + "!");
}

TEST(FatalDeathTest, WritesTheMessageAndStops) { EXPECT_DEATH(fatal("Fatal error : not found id"), "Fatal error : not found id"); }
