// What the game stores for the player survives damaged files, odd files and failed saves: a
// stored file that doesn't read is kept aside and named in the log, the defaults are used and the
// next save writes a new file; a link to one is read and saved through; anything else in its
// place is named in the log and left as it is; a save that can't be written says so and leaves
// the old file intact, and a launch's clean-up never takes a save in progress.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/KilledSave.h"
#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/RegularFile.h"
#include "gamecenter/LeaderboardStore.h"
#include "services/RemoteNotifications.h"
#include "settings/Settings.h"
#include "zamber/data/Data.h"
#include "zamber/twitter/ShareOutbox.h"
#include "zamber/utils/FileUtils.h"

namespace {

using tovik::PropertyListObject;
using tovik::StandardUserDefaults;
using tovik::AtomicFile;
using tovik::testing::readFile;
using tovik::testing::ScratchDirectory;
using zamber::data::Data;

const char* const kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>score</key>\n\t<string>98765</string>\n\t<key>background</key>\n\t<integer>2</integer>\n"
    "</dict>\n</plist>\n";

const std::string kNotes(8192, 'n');

// Run by a save while its bytes go to disk, when set: what the test makes happen meanwhile.
std::function<void()> s_whileFlushing;
// Run inside a call that names a file (a rename or a link), before it does anything, with the
// name it gives, when set.
std::function<void(const std::string& target)> s_whileNaming;
// False: the file system refuses to exchange two names (EINVAL), as some FUSE mounts do.
bool s_namesExchange = true;

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The name a damaged copy of file was kept aside under, among names (files beside it); "" for none.
std::string keptAsideName(const std::vector<std::string>& names, const std::string& file) {
    const std::string prefix = std::filesystem::path(file).filename().string() + ".damaged-";
    for (const std::string& name : names) {
        if (name.rfind(prefix, 0) == 0) return name;
    }
    return "";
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
Settings* s_settings = nullptr;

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
        if (s_settings != nullptr) s_settings->release();
        s_settings = nullptr;
        s_namesExchange = true;
        StandardUserDefaults::destroyInstance();
        tovik::FileUtils::destroyInstance();
        tovik::PlatformPaths::setHomeDirectory("");
    }

    // Fresh folders for the kept file at `path`, and the file its bytes go in: `path` itself or,
    // behind a link made there, a file in a fresh folder of its own.
    std::string freshKeptFile(const std::string& path, bool linked) {
        const std::filesystem::path directory = std::filesystem::path(path).parent_path();
        const std::filesystem::path elsewhere = _scratch / "elsewhere";
        std::filesystem::remove_all(directory);
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directories(directory);
        std::filesystem::create_directories(elsewhere);
        if (!linked) return path;
        const std::string file = elsewhere / "kept";
        std::filesystem::create_symlink(file, path);
        return file;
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
            // The store's own file, or the file a link there leads to.
            for (const bool linked : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + ", " + damage.name + (linked ? ", behind a link" : ""));
                const std::string path = kind.path();
                const std::string file = freshKeptFile(path, linked);
                const std::string fileDirectory = std::filesystem::path(file).parent_path();
                damage.write(file);
                const std::string damagedBytes = readFile(file);

                ::testing::internal::CaptureStderr();
                EXPECT_EQ(kind.loadScore(), 0);
                const std::string log = ::testing::internal::GetCapturedStderr();

                // Kept beside the file under a ".damaged-" name, byte for byte, and named in the
                // log. The store's own file is gone from its name; a link still leads to a file.
                std::vector<std::string> files = filesIn(fileDirectory);
                const std::string kept = keptAsideName(files, file);
                ASSERT_NE(kept, "") << log;
                EXPECT_EQ(files.size(), linked ? 2u : 1u);
                EXPECT_EQ(readFile(fileDirectory + "/" + kept), damagedBytes);
                EXPECT_NE(log.find(file), std::string::npos) << log;
                EXPECT_NE(log.find(kept), std::string::npos) << log;
                EXPECT_EQ(std::filesystem::exists(path), linked);

                // A run that ends before its first save: the next launch still starts from the
                // defaults, and keeps nothing aside twice.
                ::testing::internal::CaptureStderr();
                EXPECT_EQ(kind.loadScore(), 0);
                const std::string relaunchLog = ::testing::internal::GetCapturedStderr();
                EXPECT_EQ(filesIn(fileDirectory), files) << relaunchLog;

                // The next save writes a new file beside the kept one (through the link), and a
                // restart reads it.
                ::testing::internal::CaptureStderr();
                EXPECT_TRUE(kind.saveScore(4321));
                EXPECT_EQ(kind.loadScore(), 4321);
                EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
                EXPECT_EQ(filesIn(fileDirectory).size(), 2u);
                EXPECT_EQ(readFile(fileDirectory + "/" + kept), damagedBytes);
                if (linked) {
                    EXPECT_EQ(std::filesystem::read_symlink(path), file) << "the link stays";
                }
            }
        }
    }
}

// A file damaged while the game runs (by hand, by another program) is found so when a save reads
// it again under the lock: it is kept aside and named in the log as at a launch, and the save then
// writes what the game holds, with what it read at launch.
TEST_F(StoredFilesTest, AFileDamagedWhileTheGameRunsIsKeptAsideBeforeTheSave) {
    const std::string launched =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>background</key>\n\t<integer>2</integer>\n\t<key>score</key>\n\t<integer>40</integer>\n"
        "</dict>\n</plist>\n";
    const std::string damaged = launched.substr(0, launched.find("40")) + "45</integer>\n";
    for (const StoredKind& kind : kinds) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (linked ? ", behind a link" : ""));
            const std::string path = kind.path();
            const std::string file = freshKeptFile(path, linked);
            const std::string fileDirectory = std::filesystem::path(file).parent_path();
            std::ofstream(file) << launched;
            ASSERT_EQ(kind.loadScore(), 40);
            std::ofstream(file) << damaged;

            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(kind.saveScore(50));
            const std::string log = ::testing::internal::GetCapturedStderr();

            std::vector<std::string> files = filesIn(fileDirectory);
            const std::string kept = keptAsideName(files, file);
            ASSERT_NE(kept, "") << log;
            EXPECT_EQ(files.size(), 2u);
            EXPECT_EQ(readFile(fileDirectory + "/" + kept), damaged);
            EXPECT_NE(log.find(file), std::string::npos) << log;
            EXPECT_NE(log.find(kept), std::string::npos) << log;
            PropertyListObject saved;
            ASSERT_TRUE(tovik::PropertyList::readFile(path, saved)) << readFile(path);
            ASSERT_NE(saved.find("background"), nullptr) << readFile(path);
            EXPECT_EQ(saved.find("background")->integerValue(), 2);
            if (linked) {
                EXPECT_EQ(std::filesystem::read_symlink(path), file) << "the link stays";
            }

            // Kept once: the next save finds the game's own file.
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(kind.loadScore(), 50);
            EXPECT_TRUE(kind.saveScore(60));
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(filesIn(fileDirectory), files);
            EXPECT_EQ(kind.loadScore(), 60);
        }
    }
}

// Another copy of the game may act on the damaged file this copy has just read. Only the file
// that was read is kept aside, and once: a whole file saved in its place is left at its name and
// never saved over, and a file the other copy kept aside already isn't kept twice.
TEST_F(StoredFilesTest, WhileADamagedFileIsReadAnotherCopyMayActOnIt) {
    const struct {
        const char* name;
        std::function<void(const std::string& file, bool linked)> act;
        bool keptAside;
        // What the files beside it hold afterwards, the kept one first.
        std::vector<std::string> left;
    } actions[] = {
        {"saved a whole file in its place",
         [](const std::string& file, bool) {
             std::ofstream(file + ".new") << "saved meanwhile";
             std::filesystem::rename(file + ".new", file);
         },
         false, {"saved meanwhile"}},
        {"kept it aside",
         [](const std::string& file, bool linked) {
             const std::string aside = tovik::KeptFile::keptAsideName(file, std::time(nullptr));
             if (linked) {
                 std::filesystem::create_hard_link(file, aside);
             } else {
                 std::filesystem::rename(file, aside);
             }
         },
         true, {"damaged", "saved"}},
    };
    for (const auto& action : actions) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(action.name) + (linked ? ", behind a link" : ""));
            const std::string path = _scratch / "store/settings.plist";
            const std::string file = freshKeptFile(path, linked);
            std::ofstream(file) << "damaged";

            tovik::KeptFile kept(path);
            ::testing::internal::CaptureStderr();
            const tovik::KeptFile::Outcome outcome = kept.load(1024, "a test file", [&](const std::string&) {
                action.act(file, linked);
                return false;
            });
            const bool saved = kept.save("saved");
            const std::string log = ::testing::internal::GetCapturedStderr();

            EXPECT_EQ(outcome == tovik::KeptFile::Outcome::KeptAside, action.keptAside) << log;
            EXPECT_EQ(saved, action.keptAside) << log;
            EXPECT_NE(log.find(file), std::string::npos) << log;
            const std::string directory = std::filesystem::path(file).parent_path();
            std::vector<std::string> names = filesIn(directory);
            std::stable_partition(names.begin(), names.end(),
                                  [](const std::string& name) { return name.find(".damaged-") != std::string::npos; });
            std::vector<std::string> left;
            for (const std::string& name : names) left.push_back(readFile(directory + "/" + name));
            EXPECT_EQ(left, action.left);
            if (linked) {
                EXPECT_EQ(std::filesystem::read_symlink(path), file);
            }
        }
    }
}

// What takes a kept file's place while a save's bytes go to disk is left as it is: the save looks
// for it once they are written, just before they take the file's name.
TEST_F(StoredFilesTest, WhatTakesTheFilesPlaceWhileASaveIsWrittenIsLeftAlone) {
    struct Arrival {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::filesystem::file_type type;
    };
    const Arrival arrivals[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         std::filesystem::file_type::fifo},
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
         std::filesystem::file_type::directory},
        {"a symbolic link", [](const std::string& path) { std::filesystem::create_symlink("elsewhere", path); },
         std::filesystem::file_type::symlink},
    };
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        std::filesystem::remove_all(_scratch / "store");
        const std::string path = _scratch.write("store/settings.plist", "before");
        tovik::KeptFile kept(path);
        s_whileFlushing = [&] {
            s_whileFlushing = nullptr;
            std::filesystem::remove(path);
            arrival.make(path);
        };
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(kept.save("after"));
        const std::string log = ::testing::internal::GetCapturedStderr();
        s_whileFlushing = nullptr;
        EXPECT_NE(log.find(path + " is now " + arrival.name), std::string::npos) << log;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), arrival.type);
        EXPECT_EQ(filesIn(_scratch / "store"), std::vector<std::string>{"settings.plist"}) << "no temporary file left";
    }
}

// A save keeps the mode the player gave the file it replaces, through a link too; a new file is
// the player's alone.
TEST_F(StoredFilesTest, ASaveKeepsTheModeOfTheFileItReplaces) {
    const mode_t modes[] = {0644, 0640, 0600, 0444};
    for (const mode_t mode : modes) {
        for (const bool linked : {false, true}) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", mode);
            SCOPED_TRACE(std::string(octal) + (linked ? ", behind a link" : ""));
            const std::string path = _scratch / "store/settings.plist";
            const std::string file = freshKeptFile(path, linked);
            std::ofstream(file) << "before";
            ASSERT_EQ(chmod(file.c_str(), mode), 0);
            EXPECT_TRUE(tovik::KeptFile(path).save("after"));
            struct stat info {};
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode);
            EXPECT_EQ(readFile(file), "after");
        }
    }
    const std::string fresh = _scratch / "store/new.plist";
    EXPECT_TRUE(tovik::KeptFile(fresh).save("new"));
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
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
            // Readable by the ordinary user: what fails is the write, not the read under the lock.
            chmod(_scratch.path().c_str(), 0755);
            chmod((_scratch / "home").c_str(), 0755);
            chmod(path.c_str(), 0644);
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

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// A file that can't be read when a save reads it again under the lock, or that is found damaged
// then and can't be kept aside, is named in the log and left as it is by that save, as the
// reported scores are; the changes wait, and the next save that can read the file (or keep it
// aside) writes them.
TEST_F(StoredFilesTest, AFileThatCantBeReadAgainIsLeftAloneByThatSave) {
    const struct {
        const char* name;
        const char* onDisk;  // what the file holds when the save reads it again
        mode_t fileMode;
        mode_t directoryMode;  // of the file's own folder
        const char* logged;
    } cases[] = {
        // The file is root's alone.
        {"unreadable", "<key>score</key><integer>40</integer>\n", 0600, 0777, " (Permission denied)"},
        // Damaged since the launch, in a folder the ordinary user can't rename in.
        {"damaged, can't be kept aside", "<key>score</key><integer>4", 0644, 0555,
         " doesn't read as a property-list dictionary and can't be moved aside (Permission denied)"},
    };
    for (const auto& c : cases) {
        for (const StoredKind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            const std::string path = kind.path();
            const std::string directory = std::filesystem::path(path).parent_path();
            std::filesystem::remove_all(directory);
            std::filesystem::create_directories(directory);
            std::ofstream(path) << plist("<key>score</key><integer>40</integer>\n");
            ASSERT_EQ(kind.loadScore(), 40);
            std::ofstream(path) << plist(c.onDisk);
            ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
            // The folders up to the file are open to the ordinary user but as the case says.
            for (std::filesystem::path open = directory; open != _scratch.path(); open = open.parent_path()) {
                chmod(open.c_str(), open == directory ? c.directoryMode : 0777);
            }
            chmod(_scratch.path().c_str(), 0777);
            const std::string before = readFile(path);

            bool saved = true;
            ::testing::internal::CaptureStderr();
            asOrdinaryUser([&] { saved = kind.saveScore(50); });
            const std::string log = ::testing::internal::GetCapturedStderr();
            chmod(directory.c_str(), 0755);
            EXPECT_FALSE(saved) << log;
            EXPECT_NE(log.find(path + c.logged), std::string::npos) << log;
            EXPECT_EQ(readFile(path), before);
            EXPECT_EQ(filesIn(directory).size(), 1u);

            // Never left alone for good: the next save reads the file, or keeps it aside, and
            // writes what the game holds.
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(kind.saveScore(60));
            const std::string nextLog = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(nextLog.find("isn't saved"), std::string::npos) << nextLog;
            EXPECT_EQ(kind.loadScore(), 60);
        }
    }
}

// What is at path, for comparing before and after: its kind, where a link leads, and the bytes
// of a regular file (read without waiting, whatever the file's mode).
std::string stateOf(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    std::string state = std::to_string(static_cast<int>(status.type()));
    if (status.type() == std::filesystem::file_type::symlink) state += " -> " + std::filesystem::read_symlink(path).string();
    if (status.type() == std::filesystem::file_type::regular) {
        std::string bytes;
        tovik::RegularFile::read(path, tovik::RegularFile::kNoCap, bytes);
        state += " " + bytes;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        for (const std::string& name : filesIn(path)) state += " " + name + ":" + stateOf(path + "/" + name);
    }
    return state;
}

// One kind of file the game keeps, for the table of odd states: where it is, the player's copy
// of it, and how the game reads and saves it. Every kind holds a number the player would miss
// (a best score, a count of reports or shares, a token): load gives it (0 for the defaults), save
// changes it and saves.
struct KeptKind {
    const char* name;
    std::function<std::string()> path;
    // The player's copy at path, holding `planted`; saving moves it to `saved`.
    std::function<void(const std::string& path)> plant;
    long planted;
    long saved;
    // Something of a kind the game doesn't keep there, and how the log names it.
    std::function<void(const std::string& path)> plantOtherKind;
    const char* otherKindLogged;
    std::function<long()> load;
    std::function<bool()> save;
};

const std::string kToken(64, 'c');

std::vector<KeptKind> keptKinds() {
    const auto directoryInstead = [](const std::string& path) { std::filesystem::create_directories(path); };
    const auto fileInstead = [](const std::string& path) { std::ofstream(path) << "not an outbox"; };
    return {
        {"settings", [] { return zamber::utils::FileUtils::getDocumentPath(Settings::kFileName); },
         [](const std::string& path) { std::ofstream(path) << plist("<key>score</key><string>98765</string>\n"); },
         98765, 98766, directoryInstead, "is a directory",
         [] {
             if (s_settings != nullptr) s_settings->release();
             s_settings = new Settings(zamber::utils::FileUtils::getDocumentPath(Settings::kFileName));
             return s_settings->getScore();
         },
         [] { return s_settings->updateScore(98766) && s_settings->save(); }},
        {"user defaults", [] { return tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName; },
         [](const std::string& path) { std::ofstream(path) << plist("<key>score</key><integer>98765</integer>\n"); },
         98765, 98766, directoryInstead, "is a directory",
         [] {
             StandardUserDefaults::destroyInstance();
             const auto stored = StandardUserDefaults::getInstance()->objectForKey("score");
             return stored ? static_cast<long>(stored->integerValue()) : 0L;
         },
         [] {
             StandardUserDefaults::getInstance()->setObject("score", PropertyListObject::integer(98766));
             return StandardUserDefaults::getInstance()->synchronize();
         }},
        {"leaderboards", [] { return LeaderboardStore::path(); },
         [](const std::string& path) {
             std::string reports;
             for (int i = 0; i < 6; ++i) {
                 reports += "<dict><key>date</key><date>2024-05-0" + std::to_string(i + 1) +
                            "T10:00:00Z</date><key>score</key><integer>" + std::to_string(10 + i) + "</integer></dict>";
             }
             std::ofstream(path) << plist("<key>best</key><array>" + reports + "</array>\n");
         },
         6, 7, directoryInstead, "is a directory",
         [] { return static_cast<long>(LeaderboardStore::scores("best").size()); },
         [] { return LeaderboardStore::addScore("best", 3); }},
        // The token is read, and made and kept only when there is none: "saving" is a launch
        // asking for it, true when the token it got is the one kept.
        {"device token",
         [] { return tovik::PlatformPaths::configDirectory() + "/" + RemoteNotifications::kTokenFileName; },
         [](const std::string& path) { std::ofstream(path) << kToken << "\n"; }, 1, 1, directoryInstead,
         "is a directory",
         [] {
             const std::vector<uint8_t> token = RemoteNotifications::deviceToken();
             return token == std::vector<uint8_t>(32, 0xcc) ? 1L : 0L;
         },
         [] {
             const std::string shown = RemoteNotifications::describe(RemoteNotifications::deviceToken());
             std::string kept;
             tovik::RegularFile::read(tovik::PlatformPaths::configDirectory() + "/" + RemoteNotifications::kTokenFileName,
                                      tovik::RegularFile::kNoCap, kept);
             std::string keptShown;
             for (size_t i = 0; i + 1 < kept.size() && kept[i] != '\n'; i += 2) {
                 if (i > 0 && i % 8 == 0) keptShown += ' ';
                 keptShown += kept.substr(i, 2);
             }
             return !kept.empty() && shown == "<" + keptShown + ">";
         }},
        {"outbox", [] { return ShareOutbox::directory(); },
         [](const std::string& path) {
             std::filesystem::create_directories(path);
             std::ofstream(path + "/000001-twitter.plist") << plist("<key>service</key><string>twitter</string>\n");
         },
         1, 2, fileInstead, "is a regular file",
         [] { return static_cast<long>(ShareOutbox::entries().size()); },
         [] {
             const std::string text = "again";
             return ShareOutbox::write("twitter", &text, nullptr);
         }},
    };
}

// Every file the game keeps, in every odd state a desktop can leave it in. A link to one is read
// and saved through, and stays a link. Anything else, and a file (or outbox) that can't be read,
// is named in the log with what it is or why, the game works from its defaults, and nothing there
// is moved, replaced or added to: what the player kept is all still there afterwards.
TEST_F(StoredFilesTest, EveryKeptFileInAnOddStateIsLoggedAndLeftAlone) {
    struct OddState {
        const char* name;
        // Makes the state at path, given the kind; the player's copy, when there is one, is
        // planted by the kind itself.
        std::function<void(const KeptKind& kind, const std::string& path)> make;
        // What the log says of it; null: the kind's own name for something of another kind.
        const char* logged;
        bool readAsOrdinaryUser = false;
    };
    const std::string elsewhere = _scratch / "elsewhere";
    const OddState states[] = {
        {"a link to it", [&](const KeptKind& kind, const std::string& path) {
             kind.plant(elsewhere + "/kept");
             std::filesystem::create_symlink(elsewhere + "/kept", path);
         }, ""},
        {"something of another kind", [](const KeptKind& kind, const std::string& path) { kind.plantOtherKind(path); },
         nullptr},
        {"a FIFO", [](const KeptKind&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "is a FIFO"},
        {"a link that leads nowhere",
         [](const KeptKind&, const std::string& path) { std::filesystem::create_symlink("gone", path); },
         "(No such file or directory)"},
        {"a link into a loop",
         [](const KeptKind&, const std::string& path) { std::filesystem::create_symlink(path, path); },
         "(Too many levels of symbolic links)"},
        {"a link to a FIFO", [&](const KeptKind&, const std::string& path) {
             ASSERT_EQ(mkfifo((elsewhere + "/pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink(elsewhere + "/pipe", path);
         }, "which is a FIFO"},
        // Readable by its owner alone, or for the outbox, writable but not listable.
        {"unreadable", [](const KeptKind& kind, const std::string& path) {
             kind.plant(path);
             chmod(path.c_str(), std::filesystem::is_directory(path) ? 0333 : 0);
         }, "(Permission denied)", true},
    };
    for (const KeptKind& kind : keptKinds()) {
        for (const OddState& state : states) {
            SCOPED_TRACE(std::string(kind.name) + ", " + state.name);
            TearDown();
            std::filesystem::remove_all(_scratch / "home");
            std::filesystem::remove_all(elsewhere);
            SetUp();
            std::filesystem::create_directories(elsewhere);
            const std::string path = kind.path();
            const std::string directory = std::filesystem::path(path).parent_path();
            std::filesystem::create_directories(directory);
            state.make(kind, path);
            const bool followed = std::string(state.name) == "a link to it";
            // Everything under the scratch directory open to the ordinary user but what the state
            // closed.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(_scratch.path())) {
                if (entry.symlink_status().type() == std::filesystem::file_type::directory && entry.path() != path) {
                    chmod(entry.path().c_str(), 0777);
                }
            }
            chmod(_scratch.path().c_str(), 0777);
            const std::string before = stateOf(directory);

            long found = -1;
            bool saved = true;
            ::testing::internal::CaptureStderr();
            const auto loadAndSave = [&] {
                found = kind.load();
                saved = kind.save();
            };
            if (state.readAsOrdinaryUser) {
                asOrdinaryUser(loadAndSave);
            } else {
                loadAndSave();
            }
            const std::string log = ::testing::internal::GetCapturedStderr();

            if (followed) {
                EXPECT_EQ(found, kind.planted) << log;
                EXPECT_TRUE(saved) << log;
                EXPECT_EQ(kind.load(), kind.saved);
                std::error_code notALink;
                EXPECT_EQ(std::filesystem::read_symlink(path, notALink), elsewhere + "/kept") << "the link stays";
                EXPECT_EQ(filesIn(directory), std::vector<std::string>{std::filesystem::path(path).filename()});
                continue;
            }
            EXPECT_EQ(found, 0) << log;
            EXPECT_FALSE(saved) << log;
            EXPECT_NE(log.find(path), std::string::npos) << log;
            const char* logged = state.logged != nullptr ? state.logged : kind.otherKindLogged;
            EXPECT_NE(log.find(logged), std::string::npos) << log;
            EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
            const auto type = std::filesystem::symlink_status(path).type();
            if (type == std::filesystem::file_type::directory) chmod(path.c_str(), 0755);
            if (type == std::filesystem::file_type::regular) chmod(path.c_str(), 0644);
            EXPECT_EQ(stateOf(directory), before) << "nothing moved, replaced or added";
        }
    }
}

// Copies of the game updating one kept file at the same time, each in a process of its own: every
// update of every copy is in the file afterwards. Half the copies run on a second home whose
// files are symbolic links to the first home's, so the copies reach the file by two names.
TEST_F(StoredFilesTest, CopiesUpdatingOneKeptFileTogetherLoseNothing) {
    constexpr int kCopies = 4;
    constexpr int kRounds = 20;
    struct Shared {
        const char* name;
        std::function<std::string()> path;
        // Run in a copy: its setup, then one update a round; false when an update failed.
        std::function<bool(int copy, int rounds)> update;
        // How many updates the file holds.
        std::function<long()> count;
    };
    const auto keyOf = [](int copy, int round) { return "c" + std::to_string(copy) + "r" + std::to_string(round); };
    const Shared shared[] = {
        {"leaderboards", [] { return LeaderboardStore::path(); },
         [](int copy, int rounds) {
             for (int round = 0; round < rounds; ++round) {
                 if (!LeaderboardStore::addScore("best", copy * 100 + round)) return false;
             }
             return true;
         },
         [] { return static_cast<long>(LeaderboardStore::scores("best").size()); }},
        {"user defaults", [] { return tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName; },
         [&](int copy, int rounds) {
             for (int round = 0; round < rounds; ++round) {
                 StandardUserDefaults::getInstance()->setObject(keyOf(copy, round), PropertyListObject::integer(round));
                 if (!StandardUserDefaults::getInstance()->synchronize()) return false;
             }
             return true;
         },
         [] {
             StandardUserDefaults::destroyInstance();
             PropertyListObject root;
             tovik::PropertyList::readFile(
                 tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName, root);
             return static_cast<long>(root.entries().size());
         }},
        {"social session", [] { return zamber::utils::FileUtils::getDocumentPath("facebook.plist"); },
         [&](int copy, int rounds) {
             Data session(tovik::ValueMap(), zamber::utils::FileUtils::getDocumentPath("facebook.plist"));
             for (int round = 0; round < rounds; ++round) {
                 session.set("__profiles__/" + keyOf(copy, round), round);
                 if (!session.save()) return false;
             }
             return true;
         },
         [] {
             Data session(tovik::ValueMap(), zamber::utils::FileUtils::getDocumentPath("facebook.plist"));
             const tovik::Value& profiles = session.get("__profiles__");
             return profiles.getType() == tovik::Value::Type::MAP ? static_cast<long>(profiles.asValueMap().size()) : 0L;
         }},
        // The rounds started from the title screen: each copy counts its own.
        {"settings", [] { return zamber::utils::FileUtils::getDocumentPath(Settings::kFileName); },
         [](int, int rounds) {
             auto* settings = new Settings(zamber::utils::FileUtils::getDocumentPath(Settings::kFileName));
             for (int round = 0; round < rounds; ++round) {
                 settings->increaseReadyShowCount();
                 if (!settings->save()) return false;
             }
             return true;
         },
         [] {
             auto* settings = new Settings(zamber::utils::FileUtils::getDocumentPath(Settings::kFileName));
             const long count = settings->getReadyShowCount();
             settings->release();
             return count;
         }},
    };
    const std::string first = _scratch / "home";
    const std::string second = _scratch / "second";
    for (const Shared& kind : shared) {
        SCOPED_TRACE(kind.name);
        TearDown();
        std::filesystem::remove_all(first);
        std::filesystem::remove_all(second);
        tovik::PlatformPaths::setHomeDirectory(second);
        const std::string linked = kind.path();
        SetUp();
        const std::string path = kind.path();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_directories(std::filesystem::path(linked).parent_path());
        std::ofstream(path) << plist("");
        std::filesystem::create_symlink(path, linked);

        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> copies;
        for (int copy = 0; copy < kCopies; ++copy) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(start[1]);
                char go = 0;
                if (read(start[0], &go, 1) != 0) _exit(3);
                if (copy % 2 == 1) tovik::PlatformPaths::setHomeDirectory(second);
                _exit(kind.update(copy, kRounds) ? 0 : 2);
            }
            ASSERT_GT(pid, 0);
            copies.push_back(pid);
        }
        close(start[0]);
        close(start[1]);  // every copy starts now
        for (const pid_t pid : copies) {
            int status = -1;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_EQ(kind.count(), kCopies * kRounds);
        EXPECT_TRUE(std::filesystem::is_symlink(linked));
    }
}

// A copy of the game held up inside a save (Ctrl-Z, a debugger) while another copy, gone on
// without the lock, saves the same file: stopped while its bytes go to disk or inside the rename
// that names them, the held-up save never undoes the other's. Its change is added to the other
// copy's file (the best score stays the higher, the rounds and the reports add up), and the log
// says so. A kept file that can't be merged stays as the other copy saved it, and the log says
// that this save isn't made.
TEST_F(StoredFilesTest, ASaveHeldUpNeverUndoesAnotherCopysSaveMadeMeanwhile) {
    const std::string settingsPath = zamber::utils::FileUtils::getDocumentPath(Settings::kFileName);
    const std::string sessionPath = zamber::utils::FileUtils::getDocumentPath("facebook.plist");
    const std::string defaultsPath = tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName;
    const std::string plainPath = tovik::PlatformPaths::documentsDirectory() + "/notes.plist";
    const auto keyOf = [](const std::string& path, const char* key) {
        PropertyListObject root;
        tovik::PropertyList::readFile(path, root);
        const PropertyListObject* found = root.find(key);
        return found != nullptr && found->kind() == PropertyListObject::Kind::Integer ? found->integerValue() : -1;
    };
    struct Kind {
        const char* name;
        std::string path;
        // This copy: loaded before the other's save; then its change and its save, whose result it gives.
        std::function<void()> load;
        std::function<bool()> save;
        // The other copy's whole update, made while this copy's save is held up.
        std::function<void()> otherSaves;
        // What the file must hold afterwards, as text for the failure's message; empty when it does.
        std::function<std::string()> wrong;
        bool merged;  // false: this save isn't made
    };
    std::unique_ptr<Data> mine;
    std::unique_ptr<tovik::KeptFile> plain;
    const Kind kinds[] = {
        {"settings", settingsPath,
         [&] {
             if (s_settings != nullptr) s_settings->release();
             s_settings = new Settings(settingsPath);
             s_settings->increaseReadyShowCount();
         },
         [&] { return s_settings->updateScore(5); },
         [&] {
             auto* other = new Settings(settingsPath);
             other->updateScore(9);
             other->increaseReadyShowCount();
             other->save();
             other->release();
         },
         [&] {
             auto* stored = new Settings(settingsPath);
             const std::string found = "best " + std::to_string(stored->getScore()) + ", rounds " +
                                       std::to_string(stored->getReadyShowCount());
             stored->release();
             return found == "best 9, rounds 2" ? "" : found;
         },
         true},
        {"social session", sessionPath,
         [&] { mine = std::make_unique<Data>(tovik::ValueMap(), sessionPath); },
         [&] {
             mine->set("mine", 1);
             return mine->save();
         },
         [&] {
             Data other(tovik::ValueMap(), sessionPath);
             other.set("theirs", 2);
             other.save();
         },
         [&] {
             const std::string found = std::to_string(keyOf(sessionPath, "mine")) + " " +
                                       std::to_string(keyOf(sessionPath, "theirs"));
             return found == "1 2" ? "" : found;
         },
         true},
        {"user defaults", defaultsPath, [] { StandardUserDefaults::getInstance(); },
         [] {
             StandardUserDefaults::getInstance()->setObject("mine", PropertyListObject::integer(1));
             return StandardUserDefaults::getInstance()->synchronize();
         },
         [&] {
             Data other(tovik::ValueMap(), defaultsPath);
             other.set("theirs", 2);
             other.save();
         },
         [&] {
             const std::string found = std::to_string(keyOf(defaultsPath, "mine")) + " " +
                                       std::to_string(keyOf(defaultsPath, "theirs"));
             return found == "1 2" ? "" : found;
         },
         true},
        {"leaderboards", LeaderboardStore::path(), [] {}, [] { return LeaderboardStore::addScore("best", 5); },
         [] { LeaderboardStore::addScore("best", 9); },
         [] {
             std::string found;
             for (const LeaderboardStore::Entry& entry : LeaderboardStore::scores("best")) {
                 found += std::to_string(entry.score) + " ";
             }
             return found == "9 5 " ? "" : found;
         },
         true},
        // Read as it is, as the engine's legacy defaults file is.
        {"a kept file without a merge", plainPath,
         [&] {
             plain = std::make_unique<tovik::KeptFile>(plainPath);
             std::string notes;
             plain->readAsItIs(1024, notes);
         },
         [&] { return plain->save("mine"); },
         [&] { AtomicFile::write(plainPath, "theirs", 6); },
         [&] {
             const std::string found = readFile(plainPath);
             return found == "theirs" ? "" : found;
         },
         false},
    };
    struct Stop {
        const char* name;
        bool insideTheRename;
        bool namesExchange;
    };
    // Where the file system can't exchange names, the save ends with a plain rename, and the look
    // just before it is all there is: a copy held up inside the exchange refused still merges.
    const Stop stops[] = {{"while its bytes go to disk", false, true},
                          {"inside the rename", true, true},
                          {"inside the exchange a file system that can't exchange names refuses", true, false}};
    for (const Kind& kind : kinds) {
        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(kind.name) + ", stopped " + stop.name);
            TearDown();
            std::filesystem::remove_all(_scratch / "home");
            SetUp();
            s_namesExchange = stop.namesExchange;
            std::filesystem::create_directories(std::filesystem::path(kind.path).parent_path());
            std::ofstream(kind.path) << plist("<key>score</key><string>2</string>\n");
            kind.load();

            const auto otherSavesOnce = [&] {
                s_whileFlushing = nullptr;
                s_whileNaming = nullptr;
                kind.otherSaves();
            };
            if (!stop.insideTheRename) {
                s_whileFlushing = otherSavesOnce;
            } else {
                s_whileNaming = [&](const std::string& target) {
                    if (target == kind.path) otherSavesOnce();
                };
            }
            ::testing::internal::CaptureStderr();
            const bool saved = kind.save();
            const std::string log = ::testing::internal::GetCapturedStderr();
            s_whileFlushing = nullptr;
            s_whileNaming = nullptr;

            EXPECT_EQ(saved, kind.merged) << log;
            EXPECT_EQ(kind.wrong(), "") << log;
            if (kind.merged) {
                EXPECT_NE(log.find(kind.path + " was saved by another copy of the game"), std::string::npos) << log;
            } else {
                EXPECT_NE(log.find(kind.path + " isn't saved: another copy of the game saved it"), std::string::npos)
                    << log;
            }
            EXPECT_EQ(filesIn(std::filesystem::path(kind.path).parent_path()),
                      std::vector<std::string>{std::filesystem::path(kind.path).filename()})
                << "nothing left beside it";
        }
    }
    mine.reset();
    plain.reset();
}

// The held-up save gives another copy's file its name back, and a third save lands in that very
// moment, over this save's own file: the latest save is the one merged with, and the log says
// that the one before it may be lost.
TEST_F(StoredFilesTest, ASaveLandingWhileAnotherIsPutBackIsTheOneMergedWith) {
    const std::string path = zamber::utils::FileUtils::getDocumentPath("facebook.plist");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << plist("");
    Data mine(tovik::ValueMap(), path);
    mine.set("mine", 1);
    int calls = 0;
    bool saving = false;
    s_whileNaming = [&](const std::string& target) {
        if (saving || target != path) return;
        saving = true;
        ++calls;
        // Inside this save's exchange, then inside the one that gives the other's file its name back.
        if (calls <= 2) {
            Data other(tovik::ValueMap(), path);
            other.set(calls == 1 ? "first" : "second", calls);
            other.save();
        }
        saving = false;
    };
    ::testing::internal::CaptureStderr();
    const bool saved = mine.save();
    const std::string log = ::testing::internal::GetCapturedStderr();
    s_whileNaming = nullptr;

    EXPECT_TRUE(saved) << log;
    Data stored(tovik::ValueMap(), path);
    EXPECT_EQ(stored.getInt("mine"), 1);
    EXPECT_EQ(stored.getInt("second"), 2);
    EXPECT_NE(log.find(path + " was saved twice by other copies of the game"), std::string::npos) << log;
    EXPECT_EQ(filesIn(std::filesystem::path(path).parent_path()), std::vector<std::string>{"facebook.plist"});
}

// Two first launches at once each find no device token and make one. The one held up while it
// keeps its token finds, when it goes on, the token the other kept meanwhile, and uses that:
// both launches register the one token kept.
TEST_F(StoredFilesTest, TwoFirstLaunchesUseTheOneTokenKept) {
    const auto shown = [](const std::vector<uint8_t>& token) { return RemoteNotifications::describe(token); };
    std::vector<uint8_t> other;
    s_whileFlushing = [&] {
        s_whileFlushing = nullptr;
        other = RemoteNotifications::deviceToken();
    };
    ::testing::internal::CaptureStderr();
    const std::vector<uint8_t> heldUp = RemoteNotifications::deviceToken();
    ::testing::internal::GetCapturedStderr();
    s_whileFlushing = nullptr;
    ASSERT_EQ(other.size(), 32u) << "the other launch asked for its token meanwhile";

    const std::vector<uint8_t> kept = RemoteNotifications::deviceToken();
    EXPECT_EQ(shown(heldUp), shown(kept));
    EXPECT_EQ(shown(other), shown(kept));
}

// Threads of one copy take turns at a kept file as copies do: one thread's hold doesn't count as
// another's.
TEST_F(StoredFilesTest, ThreadsReportingTogetherLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kReports = 20;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failed] {
            for (int i = 0; i < kReports; ++i) {
                if (!LeaderboardStore::addScore("best", t * 100 + i)) ++failed;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(LeaderboardStore::scores("best").size(), static_cast<size_t>(kThreads * kReports));
}

// Only the files saves make are taken for temporary files: a person's own files, however they
// are named, stay.
TEST(AtomicFileTest, OnlyOurStaleTemporaryFilesAreRemoved) {
    ScratchDirectory scratch;
    const std::vector<std::string> kept = {
        "settings.plist", "photo.png", "mynotes.tmp-backup", "settings.plist.tmp-Ab12Cd", "notes.tmp-abc",
        "settings.plist.tovik-save-Ab12C_", "settings.plist.tovik-save-Ab12Cd.bak", "settings.plist.tovik-save-Ab12C",
        "settings.plist.tovik-save-Ab12Cde", ".tovik-save-Ab12Cd", "settings.plist.tovik-saveAb12Cd"};
    for (const std::string& name : kept) scratch.write(name, "mine");
    std::filesystem::create_directories(scratch / "folder.tovik-save-Ab12Cd");
    for (const char* name : {"settings.plist", "UserDefaults.plist", "000001-twitter.png"}) {
        ASSERT_TRUE(leaveKilledSave(scratch / name)) << name;
    }
    const size_t left = filesIn(scratch.path()).size();
    ASSERT_EQ(left, kept.size() + 1 + 3);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AtomicFile::removeStaleTemporaryFiles(scratch.path()), 3);
    ::testing::internal::GetCapturedStderr();
    std::vector<std::string> expected = kept;
    expected.push_back("folder.tovik-save-Ab12Cd");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(scratch.path()), expected);
}

// A second copy of the game launching while the first is saving: its clean-up leaves the save in
// progress alone, which then takes its name as if nothing had happened. A killed save's file
// beside it still goes.
TEST(AtomicFileTest, ALaunchsCleanUpLeavesASaveInProgressAlone) {
    ScratchDirectory scratch;
    const std::string path = scratch.write("leaderboards.plist", "before");
    ASSERT_TRUE(leaveKilledSave(path, "a killed save's half"));
    const std::vector<std::string> killed = filesIn(scratch.path());
    ASSERT_EQ(killed.size(), 2u);
    AtomicFile save(path);
    ASSERT_TRUE(save.isOpen());
    ASSERT_TRUE(save.append("after", 5));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AtomicFile::removeStaleTemporaryFiles(scratch.path()), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(killed[1]), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(save.temporaryPath()));

    ASSERT_TRUE(save.commit()) << std::strerror(errno);
    EXPECT_EQ(readFile(path), "after");
    EXPECT_EQ(filesIn(scratch.path()), std::vector<std::string>{"leaderboards.plist"});
}

}  // namespace

// The saves' fsync, with what the test makes happen meanwhile first.
extern "C" int fsync(int descriptor) {
    if (s_whileFlushing) s_whileFlushing();
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

// The calls that name a file, with what the test makes happen meanwhile first.
extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned int flags) noexcept {
    if (s_whileNaming) s_whileNaming(to);
    if ((flags & RENAME_EXCHANGE) != 0 && !s_namesExchange) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, flags));
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) noexcept {
    return renameat2(fromDirectory, from, toDirectory, to, 0);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) noexcept {
    if (s_whileNaming) s_whileNaming(to);
    return static_cast<int>(syscall(SYS_linkat, fromDirectory, from, toDirectory, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }
