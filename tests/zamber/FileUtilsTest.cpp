/*
 * Checks the game's file helpers against the platform paths they build on: document paths,
 * resource lookup through the engine, temporary files in a private directory, and what deleting a
 * file reports. It also pins the microsecond lengths of the TimeDelta constants.
 */
#include "zamber/utils/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "zamber/base/TimeDelta.h"

namespace zamber {
namespace utils {
namespace {

using tovik::PlatformPaths;
using tovik::testing::ScratchDirectory;

class ZamberFileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformPaths::setResourceDirectory(_scratch / "Resources");
        PlatformPaths::setHomeDirectory(_scratch / "home");
        tovik::FileUtils::destroyInstance();
        ASSERT_NE(tovik::FileUtils::getInstance(), nullptr);
    }
    void TearDown() override {
        // The temporary directory is removed while the scratch paths are still set, before the
        // singleton and the paths are reset.
        PlatformPaths::removeTemporaryDirectory();
        tovik::FileUtils::destroyInstance();
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    ScratchDirectory _scratch;
};

TEST_F(ZamberFileUtilsTest, DocumentPathsKeepTheDoubledSeparator) {
    const std::string documents = PlatformPaths::documentsDirectory();
    // The documents directory and the name are joined with a doubled slash. The test compares the
    // exact text, so normalizing the path would fail here.
    EXPECT_EQ(FileUtils::getDocumentPath("settings.plist"), documents + "//settings.plist");
}

TEST_F(ZamberFileUtilsTest, ResourcePathsComeFromTheEngineLookup) {
    const std::string full = _scratch.write("Resources/lang/en.plist", "x");
    // The engine lookup returns the full path under the resource directory, the same path that
    // write returned.
    EXPECT_EQ(FileUtils::getResourcePath("lang/en.plist"), full);
    EXPECT_TRUE(FileUtils::isFileExist(FileUtils::getResourcePath("lang/en.plist")));
    // A name that isn't found comes back as it is, and doesn't exist.
    EXPECT_EQ(FileUtils::getResourcePath("lang/missing.plist"), "lang/missing.plist");
    EXPECT_FALSE(FileUtils::isFileExist(FileUtils::getResourcePath("lang/missing.plist")));
}

TEST_F(ZamberFileUtilsTest, TemporaryFilesLiveInThePrivateDirectoryAndCanBeDeleted) {
    const std::string path = FileUtils::getTemporaryPath("snapshot.png");
    const std::string directory = PlatformPaths::temporaryDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(path, directory + "/snapshot.png");
    struct stat info {};
    ASSERT_EQ(stat(directory.c_str(), &info), 0);
    // Only the permission bits are compared; 0700 means that only the owner can read, write and
    // enter the directory.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // deleteFile reports false whenever there is nothing to delete, both before the file exists
    // and after it is gone.
    EXPECT_FALSE(FileUtils::deleteFile(path));  // nothing there yet
    std::ofstream(path) << "png";
    EXPECT_TRUE(FileUtils::isFileExist(path));
    EXPECT_TRUE(FileUtils::deleteFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(FileUtils::deleteFile(path));
}

// The longer spans are single-precision products, so the week comes out 24576 us long.
TEST(TimeDeltaTest, ConstantsKeepTheirSinglePrecisionProducts) {
    EXPECT_EQ(TimeDelta::OneMinute.getMicroseconds(), 60000000);
    EXPECT_EQ(TimeDelta::OneHour.getMicroseconds(), 3600000000LL);
    EXPECT_EQ(TimeDelta::OneDay.getMicroseconds(), 86400000000LL);
    // Near 6.048e11, representable floats lie 65536 apart. The one nearest 604800000000 is 9228516
    // times 65536, which is 604800024576.
    EXPECT_EQ(TimeDelta::OneWeek.getMicroseconds(), 604800024576LL);
}

}  // namespace
}  // namespace utils
}  // namespace zamber
