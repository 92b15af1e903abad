#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "eng/crypto.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("bloomreap-" + std::string(name) + "-" + eng::secureRandomHex(4));
    fs::create_directories(dir);
    return dir;
}

TEST(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    fs::path dir = freshDir("write");
    fs::path file = dir / "playerInfo.txt";
    ASSERT_TRUE(eng::writeFileAtomic(file, "old"));
    ASSERT_TRUE(eng::writeFileAtomic(file, "new content"));
    EXPECT_EQ(eng::readFile(file).value_or(""), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicWrite, CrashBetweenWriteAndRenameKeepsTheOldFile) {
    fs::path dir = freshDir("crash");
    fs::path file = dir / "save.txt";
    ASSERT_TRUE(eng::writeFileAtomic(file, "{\"growth\":10}"));
    eng::setAtomicWriteHookForTesting([](const fs::path&) { return false; });
    std::string error;
    EXPECT_FALSE(eng::writeFileAtomic(file, "{\"growth\":", &error));
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_NE(error.find("save.txt"), std::string::npos);
    EXPECT_EQ(eng::readFile(file).value_or(""), "{\"growth\":10}");
    fs::remove_all(dir);
}

TEST(AtomicWrite, OwnerOnlyModeAndMissingFolderFailsCleanly) {
    fs::path dir = freshDir("mode");
    fs::path file = dir / "userInfo.text";
    ASSERT_TRUE(eng::writeFileAtomic(file, "{}", nullptr, {.ownerOnly = true}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(eng::writeFileAtomic(dir / "no" / "such" / "file", "x"));
    EXPECT_FALSE(eng::readFile(dir / "missing").has_value());
    fs::remove_all(dir);
}

TEST(Digests, KnownVectors) {
    EXPECT_EQ(eng::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(eng::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(eng::secureRandomHex(32).size(), 64u);
    EXPECT_NE(eng::secureRandomHex(16), eng::secureRandomHex(16));
    EXPECT_TRUE(eng::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(eng::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(eng::constantTimeEquals("abc", "ab"));
}

} // namespace
