/*
 * Checks the device object: an id made once for each documents folder and kept in .device_id,
 * facts with defaults that can be replaced, and the language read from the environment. The
 * DeviceTest cases move the documents root between temporary folders to make the object create or
 * reread an id. The two plain tests restore the process-wide settings they change.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "eng/crypto.h"
#include "eng/device.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The storage object is shared by the whole process, so TearDown needs the earlier root to
        // put it back before deleting base_.
        savedDocuments_ = eng::storage().root(eng::Folder::Documents);
        base_ = fs::temp_directory_path() / ("bloomreap-device-" + eng::secureRandomHex(4));
        fs::create_directories(base_);
    }
    void TearDown() override {
        eng::storage().setRoots({}, savedDocuments_, {});
        fs::remove_all(base_);
    }
    // Makes a folder under base_ the documents root, so each name acts as a separate installation.
    // Using a name again returns to the files already there.
    fs::path documents(const std::string& name) {
        fs::path dir = base_ / name;
        eng::storage().setRoots({}, dir, {});
        return dir;
    }

    fs::path savedDocuments_, base_;
};

TEST_F(DeviceTest, IdIsMadeOnceKeptOwnerOnlyAndReadBack) {
    fs::path first = documents("first");
    std::string id = eng::device().deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(eng::device().deviceId(), id);

    struct stat info{};
    ASSERT_EQ(::stat((first / ".device_id").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(eng::readFile(first / ".device_id"), id);

    // Another installation gets its own id; coming back reads the first one from its file.
    documents("second");
    std::string other = eng::device().deviceId();
    EXPECT_NE(other, id);
    documents("first");
    EXPECT_EQ(eng::device().deviceId(), id);
}

TEST_F(DeviceTest, DamagedIdFileIsReplaced) {
    fs::path dir = documents("damaged");
    ASSERT_TRUE(eng::writeFileAtomic(dir / ".device_id", "not an id"));
    // Leave the cached id behind first, so the file is read again.
    documents("elsewhere");
    eng::device().deviceId();
    documents("damaged");
    std::string id = eng::device().deviceId();
    // The damaged text has 9 characters, so a length of 32 shows that it was not taken as the id.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(eng::readFile(dir / ".device_id"), id);
}

TEST(Device, FactsHaveDesktopDefaultsAndCanBeSet) {
    EXPECT_FALSE(eng::device().platformName().empty());
    EXPECT_FALSE(eng::device().osVersion().empty());
    EXPECT_FALSE(eng::device().model().empty());
    std::string platform = eng::device().platformName();
    eng::device().setPlatformName("iPhone OS");
    EXPECT_EQ(eng::device().platformName(), "iPhone OS");
    eng::device().setPlatformName(platform);
}

TEST(Device, LocaleLanguageComesFromTheEnvironment) {
    const char* keep[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : keep) {
        const char* value = std::getenv(name);
        // An unset variable is kept apart from an empty one, so that the last loop can restore
        // either state.
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    // The language is the part before the underscore, so zh_CN.UTF-8 gives zh; the C locale names
    // no language and falls back to en.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "zh"}, {"ja_JP", "ja"}, {"en_US.UTF-8", "en"}, {"C", "en"}, {"", "en"}};
    for (auto [lang, expected] : cases) {
        SCOPED_TRACE(lang);
        ::setenv("LANG", lang, 1);
        EXPECT_EQ(eng::device().localeLanguage(), expected);
    }
    // A language set by hand wins over the environment, which gave en in the last case.
    eng::device().setLocaleLanguage("ja");
    EXPECT_EQ(eng::device().localeLanguage(), "ja");
    eng::device().setLocaleLanguage("");
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i]) ::setenv(keep[i], saved[i]->c_str(), 1);
        else ::unsetenv(keep[i]);
    }
}

} // namespace
