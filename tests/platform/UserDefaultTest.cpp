#include "tovik/platform/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/StandardUserDefaults.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

// The legacy file's path is fixed once per process, so every test of this suite shares one home,
// kept until the process ends (a repeated run must find the same one), and starts by emptying it.
class UserDefaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ScratchDirectory home;
        s_home = &home;
        PlatformPaths::setHomeDirectory(s_home->path());
    }
    static void TearDownTestSuite() { PlatformPaths::setHomeDirectory(""); }
    void SetUp() override {
        PlatformPaths::setHomeDirectory(s_home->path());
        UserDefault::destroyInstance();
        StandardUserDefaults::destroyInstance();
        std::filesystem::remove_all(s_home->path() + "/caches");
        std::filesystem::remove_all(s_home->path() + "/config");
        legacyPath = PlatformPaths::cachesDirectory() + "/UserDefault.xml";
        storePath = PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName;
        userDefault = UserDefault::getInstance();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        StandardUserDefaults::destroyInstance();
        FileUtils::destroyInstance();
    }

    void writeLegacy(const std::string& xml) { s_home->write("caches/UserDefault.xml", xml); }
    // What the store holds on disk, read fresh.
    std::optional<PropertyListObject> storedOnDisk(const std::string& key) {
        PropertyListObject root;
        if (!PropertyList::readFile(storePath, root) || root.find(key) == nullptr) return std::nullopt;
        return *root.find(key);
    }

    static ScratchDirectory* s_home;
    std::string legacyPath;
    std::string storePath;
    UserDefault* userDefault = nullptr;
};

ScratchDirectory* UserDefaultTest::s_home = nullptr;

TEST_F(UserDefaultTest, NothingStoredGivesTheDefaultAndWritesNothing) {
    EXPECT_TRUE(userDefault->getBoolForKey("soundsystem_key_effects", true));
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_effects", false));
    userDefault->flush();
    EXPECT_FALSE(std::filesystem::exists(storePath));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, SetValuesAreSeenAtOnceAndSavedByFlush) {
    userDefault->setBoolForKey("soundsystem_key_background", false);
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_background", true));
    EXPECT_FALSE(storedOnDisk("soundsystem_key_background"));
    userDefault->flush();
    EXPECT_EQ(storedOnDisk("soundsystem_key_background"), PropertyListObject::boolean(false));
}

TEST_F(UserDefaultTest, LegacyEntriesMoveToThePlatformStore) {
    writeLegacy(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>"
        "<soundsystem_key_effects>yes</soundsystem_key_effects>"
        "<soundsystem_key_background>true</soundsystem_key_background>"
        "<other>true</other></userDefaultRoot>");

    // Any text but "true" is false; the value is stored and saved, and leaves the file.
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_effects", true));
    EXPECT_EQ(storedOnDisk("soundsystem_key_effects"), PropertyListObject::boolean(false));
    std::string legacy = testing::readFile(legacyPath);
    EXPECT_EQ(legacy.find("soundsystem_key_effects"), std::string::npos);
    EXPECT_NE(legacy.find("soundsystem_key_background"), std::string::npos);

    EXPECT_TRUE(userDefault->getBoolForKey("soundsystem_key_background", false));
    EXPECT_EQ(storedOnDisk("soundsystem_key_background"), PropertyListObject::boolean(true));

    // Writing a key also takes it out of the file, and the legacy value is lost to the new one.
    userDefault->setBoolForKey("other", false);
    legacy = testing::readFile(legacyPath);
    EXPECT_EQ(legacy.find("other"), std::string::npos);

    // The file, now without entries, goes with the next access.
    ASSERT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_FALSE(userDefault->getBoolForKey("other", true));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

// A key leaves the old file only once the new file holds it on disk. While the user defaults
// can't be saved (something else in their place), the old entry stays; the run reads it, and a
// choice made meanwhile wins over it. The first run that can save moves it.
TEST_F(UserDefaultTest, ALegacyKeyStaysUntilTheNewFileHoldsIt) {
    writeLegacy("<userDefaultRoot><soundsystem_key_effects>false</soundsystem_key_effects></userDefaultRoot>");
    std::filesystem::create_directories(storePath);
    StandardUserDefaults::destroyInstance();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_effects", true));
    EXPECT_NE(testing::readFile(legacyPath).find("soundsystem_key_effects"), std::string::npos);
    userDefault->setBoolForKey("soundsystem_key_effects", true);
    EXPECT_TRUE(userDefault->getBoolForKey("soundsystem_key_effects", false));
    EXPECT_NE(testing::readFile(legacyPath).find("soundsystem_key_effects"), std::string::npos);
    StandardUserDefaults::destroyInstance();
    ::testing::internal::GetCapturedStderr();

    std::filesystem::remove(storePath);
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_effects", true));
    EXPECT_EQ(storedOnDisk("soundsystem_key_effects"), PropertyListObject::boolean(false));
    EXPECT_EQ(testing::readFile(legacyPath).find("soundsystem_key_effects"), std::string::npos);
}

// The old file reached through a symbolic link is saved through it, and the link stays.
TEST_F(UserDefaultTest, ALinkedLegacyFileIsSavedThroughTheLink) {
    std::filesystem::remove_all(s_home->path() + "/elsewhere");
    const std::string target =
        s_home->write("elsewhere/legacy.xml", "<userDefaultRoot><a>true</a><b>false</b></userDefaultRoot>");
    std::filesystem::create_directories(PlatformPaths::cachesDirectory());
    std::filesystem::create_symlink(target, legacyPath);
    EXPECT_TRUE(userDefault->getBoolForKey("a", false));
    ASSERT_TRUE(std::filesystem::is_symlink(legacyPath));
    EXPECT_EQ(std::filesystem::read_symlink(legacyPath), target);
    const std::string legacy = testing::readFile(target);
    EXPECT_EQ(legacy.find("<a>"), std::string::npos) << legacy;
    EXPECT_NE(legacy.find("<b>false</b>"), std::string::npos) << legacy;
}

TEST_F(UserDefaultTest, EmptyLegacyEntriesAreDroppedForTheStoredValue) {
    userDefault->setBoolForKey("soundsystem_key_effects", false);
    writeLegacy("<root><soundsystem_key_effects/><keep>true</keep></root>");
    EXPECT_FALSE(userDefault->getBoolForKey("soundsystem_key_effects", true));
    const std::string legacy = testing::readFile(legacyPath);
    EXPECT_EQ(legacy.find("soundsystem_key_effects"), std::string::npos);
    EXPECT_NE(legacy.find("keep"), std::string::npos);
}

TEST_F(UserDefaultTest, AnUnreadableLegacyFileIsLeftAlone) {
    for (const std::string& bad : {std::string(), std::string("<root><a>true</a>"), std::string("not xml")}) {
        writeLegacy(bad);
        EXPECT_TRUE(userDefault->getBoolForKey("a", true)) << bad;
        EXPECT_FALSE(userDefault->getBoolForKey("a", false)) << bad;
        EXPECT_EQ(testing::readFile(legacyPath), bad);
    }
}

TEST_F(UserDefaultTest, ALegacyFileWithoutEntriesIsDeletedByAWrite) {
    writeLegacy("<userDefaultRoot></userDefaultRoot>");
    userDefault->setBoolForKey("soundsystem_key_effects", true);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_TRUE(userDefault->getBoolForKey("soundsystem_key_effects", false));
}

// The legacy file is read only when it is a regular file within the property lists' cap: a
// huge one (here an entry followed by sparse zeros) is refused unread, and a FIFO in its place is
// never opened; both are left as they are and the defaults answer.
TEST_F(UserDefaultTest, ALegacyFileOverTheCapOrNotAFileIsLeftUnread) {
    writeLegacy("<userDefaultRoot><a>false</a></userDefaultRoot>");
    std::filesystem::resize_file(legacyPath, PropertyList::kMaxFileBytes + 1);
    EXPECT_TRUE(userDefault->getBoolForKey("a", true));
    EXPECT_EQ(std::filesystem::file_size(legacyPath), PropertyList::kMaxFileBytes + 1);

    std::filesystem::remove(legacyPath);
    ASSERT_EQ(mkfifo(legacyPath.c_str(), 0644), 0);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_TRUE(userDefault->getBoolForKey("a", true));
    userDefault->setBoolForKey("a", false);
    EXPECT_FALSE(userDefault->getBoolForKey("a", true));
    EXPECT_EQ(std::filesystem::symlink_status(legacyPath).type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace tovik
