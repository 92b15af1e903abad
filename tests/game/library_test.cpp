/*
 * Exercises the general helpers of the library module: clock text, URL encoding, deep copies, and
 * text files kept in the documents and temporary folders. The file tests create a TempFolders
 * first, then write through the helpers and check the result both by reading it back and by
 * looking at the disk directly. The death tests at the end cover empty names, which stop the
 * program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Module/library/library.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(Library, ClockText) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},     {59, "0:59"},    {60, "1:00"}, {125, "2:05"}, {3599, "59:59"},
                 {3600, "0:00"},  {3661, "1:01"},  {-1, "59:59"}, {-61, "58:59"}, {9.7, "0:09"}};
    // Hours are dropped and negative times wrap backwards: 3661 s is 61 min 1 s and shows 1:01,
    // while -61 shows 58:59. Fractions are cut off, not rounded, so 9.7 gives 0:09.
    for (const Case& c : cases) EXPECT_EQ(changeSeconds(c.seconds), c.text) << c.seconds;
}

TEST(Library, UrlEncode) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a b", "a+b"}, {"a+b", "a%2Bb"}, {"\n", "%0D%0A"}, {"Az09", "Az09"},
                 {"花", "%E8%8A%B1"}, {"a&b=c/d", "a%26b%3Dc%2Fd"}, {"", ""}};
    // A line feed is sent as CR LF, a space as a plus, and a character outside ASCII as its UTF-8
    // bytes, three of them for 花.
    for (const Case& c : cases) EXPECT_EQ(url_encode(std::string(c.in)), std::string(c.out)) << c.in;
    EXPECT_FALSE(url_encode(std::nullopt).has_value());
}

TEST(Library, DeepcopyIsIndependent) {
    eng::Json original = {{"list", {1, 2, {{"x", 1}}}}, {"map", {{"k", "v"}}}};
    eng::Json copy = deepcopy(original);
    // Both edits go to nested values, so a copy that shared its inner containers would change the
    // original too.
    copy["list"][2]["x"] = 9;
    copy["map"]["k"] = "w";
    EXPECT_EQ(original["list"][2]["x"], 1);
    EXPECT_EQ(original["map"]["k"], "v");
    EXPECT_EQ(deepcopy(5), 5);
    EXPECT_TRUE(returnTrue(1, "x"));
}

TEST(Library, TextFilesAndFolders) {
    TempFolders folders;
    EXPECT_FALSE(readText("missing.txt").has_value());

    writeText("deal/x.json", "{\"a\":1}");  // the folder "deal" does not exist yet
    EXPECT_TRUE(existsDirectory("deal"));
    EXPECT_EQ(readText("deal/x.json"), std::string("{\"a\":1}"));

    writeText("deal/x.json", "second");
    EXPECT_EQ(readText("deal/x.json"), std::string("second"));

    writeText("a/b/c.txt", "deep");
    EXPECT_EQ(readText("a/b/c.txt"), std::string("deep"));

    writeText("in-temp.txt", "t", eng::Folder::Temporary);
    EXPECT_TRUE(fs::exists(folders.temporary() / "in-temp.txt"));
    // Without a folder argument the documents folder is searched, so a temporary file is not
    // found.
    EXPECT_FALSE(readText("in-temp.txt").has_value());
    EXPECT_EQ(readText("in-temp.txt", eng::Folder::Temporary), std::string("t"));

    createDirectory("deal");  // existing: left alone
    EXPECT_TRUE(fs::exists(folders.documents() / "deal" / "x.json"));
    EXPECT_FALSE(existsDirectory("nope"));
    EXPECT_FALSE(existsDirectory("deal/x.json"));

    deleteDocument("x.json", "deal");
    EXPECT_FALSE(fs::exists(folders.documents() / "deal" / "x.json"));
    deleteDocument("x.json", "deal");   // missing: nothing happens
    deleteDocument("never-there.txt");
    writeText("top.txt", "1");
    deleteDocument("top.txt");
    EXPECT_FALSE(fs::exists(folders.documents() / "top.txt"));
}

TEST(Library, NamesCannotLeaveTheirFolder) {
    TempFolders folders;
    writeText("../escaped.txt", "x");
    EXPECT_FALSE(fs::exists(folders.root() / "escaped.txt"));
    fs::path outside = folders.root() / "outside.txt";
    // Written directly, because the helpers under test refuse to reach this place.
    std::ofstream(outside) << "secret";
    EXPECT_FALSE(readText("../outside.txt").has_value());
    EXPECT_FALSE(readText(outside.string()).has_value());
    deleteDocument("../outside.txt");
    // The folder argument is held to the same rule as the name.
    deleteDocument("outside.txt", "..");
    EXPECT_TRUE(fs::exists(outside));
}

TEST(Library, WriteIsAtomicAcrossACrash) {
    TempFolders folders;
    writeText("playerInfo.txt", "old");
    eng::setAtomicWriteHookForTesting([](const fs::path&) { return false; });  // "crash" before the rename
    writeText("playerInfo.txt", "new and longer");
    // The hook stays set until it is replaced, so it must go before another write is meant to
    // succeed.
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(readText("playerInfo.txt"), std::string("old"));
}

TEST(Library, OwnerOnlyWrite) {
    TempFolders folders;
    writeText("userInfo.text", "{}", eng::Folder::Documents, eng::WriteOptions{.ownerOnly = true});
    struct stat info {};
    ASSERT_EQ(::stat((folders.documents() / "userInfo.text").c_str(), &info), 0);
    // The mask leaves just the permission bits; 0600 is read and write for the owner and nothing
    // for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LibraryDeathTest, MissingNamesAreProgrammingErrors) {
    EXPECT_DEATH(createDirectory(""), "Error!: dirName is nil value");
    EXPECT_DEATH(existsDirectory(""), "Error!: dirName is nil value");
    EXPECT_DEATH(deleteDocument(""), "Error!: docName is nil value");
}
