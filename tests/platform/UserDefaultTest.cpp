#include "tovik/platform/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

// Runs work on a thread of an ordinary user, real and effective alike, as a player's game runs:
// root reads any file whatever its mode. The raw system calls change the calling thread alone
// (the C library's wrappers would change every thread of the process).
void asOrdinaryUser(const std::function<void()>& work) {
    if (geteuid() != 0) {
        work();
        return;
    }
    std::thread([&work] {
        ASSERT_EQ(syscall(SYS_setresgid, 65534, 65534, -1), 0) << std::strerror(errno);
        ASSERT_EQ(syscall(SYS_setresuid, 65534, 65534, -1), 0) << std::strerror(errno);
        work();
    }).join();
}

// An old file that can't be read, whatever the reason, is named in the log with why, left as it
// is, and the defaults answer.
TEST_F(UserDefaultTest, AnUnreadableLegacyFileIsNamedInTheLogAndLeftAlone) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* why;
        bool asOrdinaryUser;
    } cases[] = {
        {"empty", [this](const std::string&) { writeLegacy(""); }, "it is empty", false},
        {"unclosed", [this](const std::string&) { writeLegacy("<root><a>true</a>"); }, "XML_ERROR_PARSING", false},
        {"not xml", [this](const std::string&) { writeLegacy("not xml"); }, "XML_ERROR_PARSING_TEXT", false},
        {"no element", [this](const std::string&) { writeLegacy("<?xml version=\"1.0\"?>"); }, "no root element",
         false},
        {"a link that leads nowhere", [](const std::string& path) { std::filesystem::create_symlink("gone", path); },
         "(No such file or directory)", false},
        {"unreadable",
         [this](const std::string& path) {
             writeLegacy("<root><a>false</a></root>");
             ASSERT_EQ(chmod(path.c_str(), 0), 0);
             // Only the file itself is closed to the ordinary user.
             chmod(s_home->path().c_str(), 0755);
             chmod(PlatformPaths::cachesDirectory().c_str(), 0755);
         },
         "Permission denied", true},
    };
    StandardUserDefaults::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(PlatformPaths::cachesDirectory());
        std::filesystem::create_directories(PlatformPaths::cachesDirectory());
        c.make(legacyPath);
        const std::string before = std::filesystem::is_symlink(legacyPath) ? std::string()
                                                                             : testing::readFile(legacyPath);
        bool first = false;
        bool second = true;
        ::testing::internal::CaptureStderr();
        const auto read = [&] {
            first = userDefault->getBoolForKey("a", true);
            second = userDefault->getBoolForKey("a", false);
        };
        if (c.asOrdinaryUser) {
            asOrdinaryUser(read);
        } else {
            read();
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
        EXPECT_NE(log.find(legacyPath), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        if (!std::filesystem::is_symlink(legacyPath)) {
            EXPECT_EQ(testing::readFile(legacyPath), before);
        }
        chmod(s_home->path().c_str(), 0700);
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
