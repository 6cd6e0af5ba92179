// What the game stores for the player survives damaged files and failed saves: a stored file
// that doesn't read is kept aside and named in the log, the defaults are used and the next save
// writes a new file; a save that can't be written says so and leaves the old file intact.

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "tovik/platform/linux/StoredPropertyList.h"
#include "zamber/data/Data.h"
#include "zamber/utils/FileUtils.h"

namespace {

using tovik::PropertyListObject;
using tovik::StandardUserDefaults;
using tovik::StoredPropertyList;
using tovik::testing::readFile;
using tovik::testing::ScratchDirectory;
using zamber::data::Data;

const char* const kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>score</key>\n\t<string>98765</string>\n\t<key>background</key>\n\t<integer>2</integer>\n"
    "</dict>\n</plist>\n";

const std::string kNotes(8192, 'n');

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The three kinds of stored file: the settings and the social session through the data store,
// and the platform's user defaults. Each loads, reads its best score, stores one and saves.
struct StoredKind {
    const char* name;
    std::function<std::string()> path;
    // Loads the store afresh and returns the best score it holds (0 for none).
    std::function<long()> loadScore;
    // Stores a score (and some kilobytes of other data) in the loaded store and saves it; the
    // save's result.
    std::function<bool(long)> saveScore;
};

std::unique_ptr<Data> s_data;

StoredKind dataKind(const char* name, const char* file) {
    return {name, [file] { return zamber::utils::FileUtils::getDocumentPath(file); },
            [file] {
                s_data = std::make_unique<Data>(tovik::ValueMap(), zamber::utils::FileUtils::getDocumentPath(file));
                return s_data->getLong("score");
            },
            [](long score) {
                s_data->set("score", score);
                s_data->set("notes", kNotes);
                return s_data->save();
            }};
}

StoredKind userDefaultsKind() {
    return {"user defaults",
            [] { return tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName; },
            [] {
                StandardUserDefaults::destroyInstance();
                const auto stored = StandardUserDefaults::getInstance()->objectForKey("score");
                return stored ? static_cast<long>(stored->integerValue()) : 0L;
            },
            [](long score) {
                StandardUserDefaults::getInstance()->setObject("score", PropertyListObject::integer(score));
                StandardUserDefaults::getInstance()->setObject("notes", PropertyListObject::string(kNotes));
                return StandardUserDefaults::getInstance()->synchronize();
            }};
}

class StoredFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovik::PlatformPaths::setHomeDirectory(_scratch / "home");
        StandardUserDefaults::destroyInstance();
        tovik::FileUtils::destroyInstance();
    }
    void TearDown() override {
        s_data.reset();
        StandardUserDefaults::destroyInstance();
        tovik::FileUtils::destroyInstance();
        tovik::PlatformPaths::setHomeDirectory("");
    }

    const std::vector<StoredKind> kinds{dataKind("settings", "settings.plist"),
                                        dataKind("social session", "facebook.plist"), userDefaultsKind()};
    ScratchDirectory _scratch;
};

TEST_F(StoredFilesTest, ADamagedFileIsKeptAsideLoggedAndReplacedByTheNextSave) {
    const std::string settings = kSettings;
    struct Damage {
        const char* name;
        std::function<void(const std::string& path)> write;
    };
    const Damage damages[] = {
        {"truncated", [&](const std::string& path) { std::ofstream(path) << settings.substr(0, settings.size() / 2); }},
        {"garbage",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string("\x89\x01\xff garbage\0\x7f", 14);
         }},
        {"empty", [](const std::string& path) { std::ofstream{path}; }},
        {"wrong root type",
         [](const std::string& path) {
             std::ofstream(path) << "<plist version=\"1.0\"><array><string>98765</string></array></plist>";
         }},
        // A well-formed start, then far more than any stored file: refused without being read.
        {"oversized",
         [&](const std::string& path) {
             std::ofstream(path) << settings;
             ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(tovik::PropertyList::kMaxFileBytes) + 1), 0);
         }},
    };
    for (const StoredKind& kind : kinds) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            const std::string path = kind.path();
            const std::string directory = std::filesystem::path(path).parent_path();
            std::filesystem::remove_all(directory);
            std::filesystem::create_directories(directory);
            damage.write(path);
            const auto damagedSize = std::filesystem::file_size(path);

            ::testing::internal::CaptureStderr();
            EXPECT_EQ(kind.loadScore(), 0);
            const std::string log = ::testing::internal::GetCapturedStderr();

            // Kept beside the store under a ".damaged-" name, byte for byte, and named in the log.
            const std::vector<std::string> files = filesIn(directory);
            ASSERT_EQ(files.size(), 1u);
            const std::string kept = files.front();
            EXPECT_EQ(kept.rfind(std::filesystem::path(path).filename().string() + ".damaged-", 0), 0u) << kept;
            EXPECT_EQ(std::filesystem::file_size(directory + "/" + kept), damagedSize);
            EXPECT_NE(log.find(path), std::string::npos) << log;
            EXPECT_NE(log.find(kept), std::string::npos) << log;

            // The next save writes a new file beside the kept one, and a restart reads it.
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(kind.saveScore(4321));
            EXPECT_EQ(kind.loadScore(), 4321);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(filesIn(directory).size(), 2u);
            EXPECT_TRUE(std::filesystem::exists(directory + "/" + kept));
        }
    }
}

TEST_F(StoredFilesTest, TheDataStoreTellsWhereADamagedFileWent) {
    const std::string path = zamber::utils::FileUtils::getDocumentPath("settings.plist");
    std::ofstream(path) << "<plist><dict><key>score</key>";
    ::testing::internal::CaptureStderr();
    Data damaged(tovik::ValueMap{{"score", tovik::Value("7")}}, path);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(damaged.wasDamaged());
    EXPECT_TRUE(std::filesystem::exists(damaged.getKeptAsidePath()));
    // The defaults the owner passed are what a damaged store starts from.
    EXPECT_EQ(damaged.getLong("score"), 7);

    Data missing(tovik::ValueMap(), zamber::utils::FileUtils::getDocumentPath("other.plist"));
    EXPECT_FALSE(missing.wasDamaged());
    EXPECT_EQ(missing.getKeptAsidePath(), "");
}

// Runs `work` on a thread whose file-system identity is an ordinary user's, so that a directory's
// permissions hold even when the tests run as root.
void asOrdinaryUser(const std::function<void()>& work) {
    std::thread([&work] {
        setfsuid(65534);
        work();
    }).join();
}

TEST_F(StoredFilesTest, AFailedSaveIsReportedAndLeavesTheOldFileIntact) {
    struct Failure {
        const char* name;
        std::function<bool(const std::function<bool()>& save)> attempt;
    };
    const Failure failures[] = {
        {"read-only directory",
         [](const std::function<bool()>& save) {
             const std::string directory = tovik::PlatformPaths::documentsDirectory();
             const std::string config = tovik::PlatformPaths::configDirectory();
             chmod(directory.c_str(), 0555);
             chmod(config.c_str(), 0555);
             bool saved = true;
             asOrdinaryUser([&] { saved = save(); });
             chmod(directory.c_str(), 0755);
             chmod(config.c_str(), 0755);
             return saved;
         }},
        {"full disk",
         [](const std::function<bool()>& save) {
             // A file-size limit makes every write past 4 KB fail as a full disk would (the
             // captured log, a file too, stays below it).
             rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit tiny = old;
             tiny.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &tiny);
             const bool saved = save();
             setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, previousHandler);
             return saved;
         }},
    };
    for (const StoredKind& kind : kinds) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(kind.name) + ", " + failure.name);
            const std::string path = kind.path();
            const std::string directory = std::filesystem::path(path).parent_path();
            std::filesystem::remove_all(directory);
            std::filesystem::create_directories(directory);
            ASSERT_EQ(kind.loadScore(), 0);
            ASSERT_TRUE(kind.saveScore(98765));
            const std::string before = readFile(path);

            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(failure.attempt([&] { return kind.saveScore(99999); }));
            const std::string log = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("can't save " + path), std::string::npos) << log;
            EXPECT_EQ(readFile(path), before);
            EXPECT_EQ(filesIn(directory).size(), 1u) << "no temporary file left";

            // The game keeps running and the next save, once possible, writes what it holds.
            EXPECT_TRUE(kind.saveScore(99999));
            EXPECT_EQ(kind.loadScore(), 99999);
        }
    }
}

TEST(StoredPropertyListTest, OnlyOurStaleTemporaryFilesAreRemoved) {
    ScratchDirectory scratch;
    for (const char* name : {"settings.plist.tmp-Ab12Cd", "UserDefaults.plist.tmp-000000", "settings.plist",
                             "notes.tmp-abc", "settings.plist.tmp-Ab12Cd.bak", ".tmp-abcdef", "photo.png"}) {
        scratch.write(name, "x");
    }
    std::filesystem::create_directories(scratch / "folder.tmp-abcdef");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StoredPropertyList::removeStaleTemporaryFiles(scratch.path()), 2);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(filesIn(scratch.path()),
              (std::vector<std::string>{".tmp-abcdef", "folder.tmp-abcdef", "notes.tmp-abc", "photo.png",
                                        "settings.plist", "settings.plist.tmp-Ab12Cd.bak"}));
}

}  // namespace
