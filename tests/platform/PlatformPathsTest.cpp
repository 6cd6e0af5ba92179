/*
 * Tests where PlatformPaths puts each directory: under a home that is set, from the XDG and HOME
 * variables when none is set, and the resource directory beside the build. The tests also cover
 * the temporary directory: how it is made, kept and removed, how it follows a change of home or
 * TMPDIR, and how removeStaleTemporaryDirectories spares the directory of any process still
 * running. PlatformPaths holds its settings for the whole process, so TearDown clears them after
 * each test. ScopedEnvironment puts back each variable a test changes.
 */
#include "tovik/platform/linux/PlatformPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/ScratchDirectory.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    // Saves the old value only when the variable is set; a null value unsets the variable instead
    // of setting it.
    ScopedEnvironment(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Restores the saved value, or unsets the variable if it had none before.
    ~ScopedEnvironment() { _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name); }

private:
    // Only the pointer is kept, so the caller's name string must outlive this object; the tests
    // pass literals.
    const char* _name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> _old;
};

// Keeps only the permission bits. If stat fails, info stays zeroed and the result is 0, so a
// missing path fails the 0700 checks instead of crashing.
mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class PlatformPathsTest : public ::testing::Test {
protected:
    // Empty strings clear the home and resource overrides, and the temporary directory is removed,
    // so no test sees another's state.
    void TearDown() override {
        PlatformPaths::removeTemporaryDirectory();
        PlatformPaths::setHomeDirectory("");
        PlatformPaths::setResourceDirectory("");
    }
    ScratchDirectory _scratch;
};

TEST_F(PlatformPathsTest, HomePutsEveryWritablePlaceUnderIt) {
    // The trailing slash is dropped: paths come out as home/documents, not home//documents.
    PlatformPaths::setHomeDirectory(_scratch / "home/");
    EXPECT_EQ(PlatformPaths::documentsDirectory(), _scratch / "home/documents");
    EXPECT_EQ(PlatformPaths::cachesDirectory(), _scratch / "home/caches");
    EXPECT_EQ(PlatformPaths::configDirectory(), _scratch / "home/config");
    // Created on request, private to the user.
    EXPECT_TRUE(std::filesystem::is_directory(_scratch / "home/documents"));
    EXPECT_EQ(permissionsOf(_scratch / "home/caches"), 0700u);

    const std::string temporary = PlatformPaths::temporaryDirectory();
    // rfind(prefix, 0) == 0 is a starts-with check.
    EXPECT_EQ(temporary.rfind(_scratch / "home/vantrel-tmp-", 0), 0u) << temporary;
    EXPECT_EQ(permissionsOf(temporary), 0700u);
    // A second call returns the directory already made rather than a new one.
    EXPECT_EQ(PlatformPaths::temporaryDirectory(), temporary);
}

TEST_F(PlatformPathsTest, TemporaryDirectoriesAreFreshAndRemovable) {
    // With no home set, the temporary directory goes under TMPDIR, here the scratch directory.
    ScopedEnvironment tmpdir("TMPDIR", _scratch.path().c_str());
    const std::string first = PlatformPaths::temporaryDirectory();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind(_scratch / "vantrel-tmp-", 0), 0u) << first;
    // Strips the scratch path and its separator to get a relative path, then puts a file inside so
    // removal must handle a non-empty directory.
    _scratch.write(first.substr(_scratch.path().size() + 1) + "/snapshot.png", "png");

    PlatformPaths::removeTemporaryDirectory();
    EXPECT_FALSE(std::filesystem::exists(first));
    const std::string second = PlatformPaths::temporaryDirectory();
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::is_directory(second));
}

// A new home, or with none a new TMPDIR, gets a temporary directory of its own; the one made
// under the earlier home goes.
TEST_F(PlatformPathsTest, TheTemporaryDirectoryFollowsTheHome) {
    PlatformPaths::setHomeDirectory(_scratch / "first");
    const std::string first = PlatformPaths::temporaryDirectory();
    EXPECT_EQ(first.rfind(_scratch / "first/vantrel-tmp-", 0), 0u) << first;

    PlatformPaths::setHomeDirectory(_scratch / "second");
    const std::string second = PlatformPaths::temporaryDirectory();
    EXPECT_EQ(second.rfind(_scratch / "second/vantrel-tmp-", 0), 0u) << second;
    EXPECT_TRUE(std::filesystem::is_directory(second));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(PlatformPaths::temporaryDirectory(), second);

    ScopedEnvironment tmpdir("TMPDIR", (_scratch / "tmp").c_str());
    std::filesystem::create_directory(_scratch / "tmp");
    PlatformPaths::setHomeDirectory("");
    const std::string third = PlatformPaths::temporaryDirectory();
    EXPECT_EQ(third.rfind(_scratch / "tmp/vantrel-tmp-", 0), 0u) << third;
    EXPECT_FALSE(std::filesystem::exists(second));
}

// A run that was killed leaves its temporary directory; the next launch's cleanup removes it, but
// never the directory of a run still going (here a child process, and this process itself).
TEST_F(PlatformPathsTest, OnlyTemporaryDirectoriesNoLiveRunHoldsAreRemoved) {
    // The home is the scratch directory itself, so this process, the child and the planted
    // leftovers all share one parent.
    PlatformPaths::setHomeDirectory(_scratch.path());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Another copy of the game: makes its directory, says where, and runs until killed.
        const std::string made = PlatformPaths::temporaryDirectory();
        const ssize_t written = write(ready[1], made.data(), made.size());
        close(ready[1]);
        // _exit leaves the child without running the test framework's exit handlers.
        if (written != static_cast<ssize_t>(made.size())) _exit(1);
        // The child stays alive and keeps holding its directory until it is killed.
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char buffer[4096] = {};
    const ssize_t length = read(ready[0], buffer, sizeof buffer - 1);
    close(ready[0]);
    // A failed read leaves live empty, which then fails the is_directory check below.
    const std::string live(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    const std::string own = PlatformPaths::temporaryDirectory();
    // Left by killed runs, empty or not; and names that aren't temporary directories.
    std::filesystem::create_directory(_scratch / "vantrel-tmp-AbC123");
    _scratch.write("vantrel-tmp-zz9Z00/snapshot.png", "png");
    // The two removed names have six letters or digits after the prefix. These have three, seven,
    // an underscore, or another prefix, so they must survive.
    for (const char* kept : {"vantrel-tmp-abc", "vantrel-tmp-abcdefg", "other-tmp-AbC123", "vantrel-tmp-AbC12_"}) {
        std::filesystem::create_directory(_scratch / kept);
    }

    // Two means only the planted leftovers; the child's directory and this process's own are both
    // spared.
    EXPECT_EQ(PlatformPaths::removeStaleTemporaryDirectories(), 2);
    EXPECT_FALSE(std::filesystem::exists(_scratch / "vantrel-tmp-AbC123"));
    EXPECT_FALSE(std::filesystem::exists(_scratch / "vantrel-tmp-zz9Z00"));
    EXPECT_TRUE(std::filesystem::is_directory(live)) << live;
    EXPECT_TRUE(std::filesystem::is_directory(own));
    for (const char* kept : {"vantrel-tmp-abc", "vantrel-tmp-abcdefg", "other-tmp-AbC123", "vantrel-tmp-AbC12_"}) {
        EXPECT_TRUE(std::filesystem::is_directory(_scratch / kept)) << kept;
    }

    // Once the other copy is killed, its directory is a leftover like the others.
    kill(child, SIGKILL);
    // Reaps the child, so its process is gone before the next cleanup.
    waitpid(child, nullptr, 0);
    // Now the child's directory is the one leftover.
    EXPECT_EQ(PlatformPaths::removeStaleTemporaryDirectories(), 1);
    EXPECT_FALSE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::is_directory(own));
}

TEST_F(PlatformPathsTest, XdgDirectoriesWithoutHome) {
    ScopedEnvironment home("HOME", (_scratch / "user").c_str());
    ScopedEnvironment data("XDG_DATA_HOME", (_scratch / "data").c_str());
    // Relative XDG paths are invalid and ignored.
    ScopedEnvironment cache("XDG_CACHE_HOME", "relative/cache");
    // A null value unsets XDG_CONFIG_HOME, so config falls back to HOME/.config.
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    // An absolute XDG_DATA_HOME is used for documents. The relative XDG_CACHE_HOME is ignored, so
    // caches fall back to HOME/.cache.
    EXPECT_EQ(PlatformPaths::documentsDirectory(), _scratch / "data/vantrel");
    EXPECT_EQ(PlatformPaths::cachesDirectory(), _scratch / "user/.cache/vantrel");
    EXPECT_EQ(PlatformPaths::configDirectory(), _scratch / "user/.config/vantrel");
}

TEST_F(PlatformPathsTest, ResourcesSitNextToTheExecutableUnlessGiven) {
    // With no directory given, resources resolve to tests/Resources under the build directory,
    // named by the TOVIK_BUILD_DIR compile definition.
    EXPECT_EQ(PlatformPaths::resourceDirectory(), std::string(TOVIK_BUILD_DIR) + "/tests/Resources");
    PlatformPaths::setResourceDirectory(_scratch / "res/");
    EXPECT_EQ(PlatformPaths::resourceDirectory(), _scratch / "res");
}

}  // namespace
}  // namespace tovik
