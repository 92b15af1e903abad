/*
 * Checks that saved files survive crashes, that a lock file admits one process at a time, and that
 * the digest and random helpers give the expected results. The write tests install a hook that
 * runs once the temporary file has its data and before it is renamed over the target: returning
 * false imitates a crash there, returning true lets the write go on. The hook is global, so each
 * test that sets it clears it again. The lock test forks real processes, because the rule it
 * checks holds between processes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "eng/crypto.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace {

// The random suffix keeps runs side by side, or a folder left by a failed run, from sharing files.
// The caller removes the folder.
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
    // Exactly one entry means that the temporary file of neither write was left beside the target.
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
    // The message has to name the file the caller asked for, so that a failed save can be traced.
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
    // The mask drops the file type bits that stat returns with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The writer does not create parent folders; a missing one is a plain false.
    EXPECT_FALSE(eng::writeFileAtomic(dir / "no" / "such" / "file", "x"));
    EXPECT_FALSE(eng::readFile(dir / "missing").has_value());
    fs::remove_all(dir);
}

TEST(AtomicWrite, TemporaryNamesAreRecognised) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // A temporary name is a dot, a non-empty name, ".tmp" and one to six digits, with nothing
    // after them. So ".tmp12" fails for its empty name, ".a.tmp1234567" for its seventh digit and
    // "a.tmp12" for the missing dot. Clean-up must not mistake a real save for one of these.
    const Case cases[] = {
        {".userInfo.text.tmp123456", true}, {".a.tmp0", true},       {".7.json.tmp42", true},
        {"userInfo.text", false},           {".tmp12", false},       {".a.tmp", false},
        {".a.tmp1234567", false},           {".a.tmp12x", false},    {"a.tmp12", false},
        {".hidden", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::isTemporaryName(c.name), c.temporary) << c.name;
    // Every name the writer itself picks is one.
    fs::path dir = freshDir("names");
    std::string seen;
    // Notes the name in passing and returns true, so the write completes as usual.
    eng::setAtomicWriteHookForTesting([&](const fs::path& temp) {
        seen = temp.filename().string();
        return true;
    });
    EXPECT_TRUE(eng::writeFileAtomic(dir / "playerInfo.txt", "x"));
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_TRUE(eng::isTemporaryName(seen)) << seen;
    fs::remove_all(dir);
}

TEST(AtomicWrite, CleanUpRemovesWhatCrashesLeftButNotAWriteInProgress) {
    fs::path dir = freshDir("stale");
    fs::create_directories(dir / "deal");
    // Two writes that "crash" before their rename leave their temporary files.
    eng::setAtomicWriteHookForTesting([](const fs::path&) { return false; });
    EXPECT_FALSE(eng::writeFileAtomic(dir / "userInfo.text", "{\"token\":\"t\"}"));
    EXPECT_FALSE(eng::writeFileAtomic(dir / "deal" / "1.json", "{}"));
    // A clean-up while another write is between its data and its rename (another process starting
    // up, say) takes those two and leaves that write alone.
    size_t removedMeanwhile = 0;
    bool inProgressKept = false;
    // The clean-up runs from inside the write of 2.json, at the moment its temporary file is
    // complete but not yet renamed. Deleting that file would make the rename fail and lose the
    // save.
    eng::setAtomicWriteHookForTesting([&](const fs::path& temp) {
        removedMeanwhile = eng::removeStaleTemporaryFiles(dir);
        inProgressKept = fs::exists(temp);
        return true;
    });
    EXPECT_TRUE(eng::writeFileAtomic(dir / "deal" / "2.json", "{\"n\":2}"));
    eng::setAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(removedMeanwhile, 2u);
    EXPECT_TRUE(inProgressKept);
    EXPECT_EQ(eng::readFile(dir / "deal" / "2.json").value_or(""), "{\"n\":2}");
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        left.push_back(fs::relative(entry.path(), dir).string());
    // Directory order is unspecified, so the list is sorted before it is compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"deal", "deal/2.json"}));
    EXPECT_EQ(eng::removeStaleTemporaryFiles(dir / "missing"), 0u);
    fs::remove_all(dir);
}

// A second process is refused the lock while the first lives, and gets it once the first is killed.
TEST(FileLock, HeldUntilTheHolderEndsHoweverItEnds) {
    fs::path dir = freshDir("lock");
    // The path is built before the fork, so the child only has to read an existing string.
    const fs::path lock = dir / "journal.lock";
    // The child reports through this pipe, so the parent does not try the lock before the child
    // has it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Plain system calls only: the child of a process with threads may not allocate.
        int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
        char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // The lock lasts as long as the descriptor is open, so the child sleeps until it is
        // killed.
        for (;;) ::pause();
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_FALSE(eng::holdFileLock(lock));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The wait above guarantees that the killed child is gone and its descriptor closed, so the
    // lock is free by now.
    EXPECT_TRUE(eng::holdFileLock(lock));
    EXPECT_TRUE(eng::holdFileLock(lock)) << "held already";
    EXPECT_TRUE(eng::holdFileLock(dir / "." / "journal.lock")) << "held already, by another spelling";
    EXPECT_TRUE(eng::holdFileLock(dir / "other.lock"));
    // Held here, it is refused to another process.
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // A flock belongs to the open file, and a forked child shares those it inherits. Opening
        // the path again gives a separate one that competes for the lock. Exit code 0 means it was
        // refused.
        int fd = ::open(lock.c_str(), O_RDWR);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";
    eng::releaseFileLocks();
    ::close(ready[0]);
    ::close(ready[1]);
    fs::remove_all(dir);
}

TEST(Digests, KnownVectors) {
    EXPECT_EQ(eng::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(eng::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The argument counts bytes, and each byte gives two hex digits.
    EXPECT_EQ(eng::secureRandomHex(32).size(), 64u);
    EXPECT_NE(eng::secureRandomHex(16), eng::secureRandomHex(16));
    EXPECT_TRUE(eng::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(eng::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(eng::constantTimeEquals("abc", "ab"));
}

} // namespace
