/*
 * Checks the data store, a tree of values reached by slash-separated keys. It is seeded from a map
 * and, when given a path, loaded from and saved to a property-list file. Most tests build a store
 * over one document path, change it and save, then build a fresh store over the same file to see
 * what was written. The fixture points the platform home at a scratch directory and recreates the
 * engine's file utilities, so that path lies inside the scratch tree.
 */
#include "zamber/data/Data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "zamber/utils/FileUtils.h"

namespace zamber {
namespace data {
namespace {

using tovik::Value;
using tovik::ValueMap;
using tovik::ValueVector;
using tovik::testing::readFile;
using tovik::testing::ScratchDirectory;

// Writable places inside one scratch directory and a fresh engine file utilities per test.
class DataTest : public ::testing::Test {
protected:
    // The home is changed first and the engine singleton destroyed after it, so the getInstance
    // below makes a new instance instead of returning one made before the change.
    void SetUp() override {
        tovik::PlatformPaths::setHomeDirectory(_scratch / "home");
        tovik::FileUtils::destroyInstance();
        ASSERT_NE(tovik::FileUtils::getInstance(), nullptr);
        path = utils::FileUtils::getDocumentPath("settings.plist");
    }
    // The singleton is destroyed again and the home cleared, so no later test gets an instance or
    // a home that points into this test's scratch directory.
    void TearDown() override {
        tovik::FileUtils::destroyInstance();
        tovik::PlatformPaths::setHomeDirectory("");
    }

    ScratchDirectory _scratch;
    std::string path;
};

// A store over a missing file answers each typed read with that type's zero value and a NONE
// value, and building it writes no file.
TEST_F(DataTest, ANewStoreOverAMissingFileReadsDefaults) {
    Data store(ValueMap(), path);
    EXPECT_EQ(store.getLong("score"), 0);
    EXPECT_EQ(store.getInt("background"), 0);
    EXPECT_EQ(store.getString("x"), "");
    EXPECT_FALSE(store.getBool("x"));
    EXPECT_EQ(store.get("x").getType(), Value::Type::NONE);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A long is stored as its decimal text. The saved file has a string element and no integer
// element, and a reloaded store still sees a STRING that getLong parses back to 120.
TEST_F(DataTest, LongsAreSavedAsText) {
    {
        Data store(ValueMap(), path);
        store.set("score", 120L);
        EXPECT_EQ(store.getString("score"), "120");
        EXPECT_EQ(store.getLong("score"), 120);
        ASSERT_TRUE(store.save());
    }
    const std::string xml = readFile(path);
    EXPECT_NE(xml.find("<key>score</key>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<string>120</string>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<integer>"), std::string::npos) << xml;

    Data reloaded(ValueMap(), path);
    EXPECT_EQ(reloaded.get("score").getType(), Value::Type::STRING);
    EXPECT_EQ(reloaded.getLong("score"), 120);
}

// Nested keys such as a/b/c create maps along the way. After reloading, one key is changed and two
// are cleared, and the second save must keep every loaded key it didn't touch.
TEST_F(DataTest, SavedStoresLoadBackWhole) {
    {
        Data store(ValueMap(), path);
        store.set("background", 2);
        store.set("sound", true);
        store.set("name", std::string("Ana"));
        store.set("a/b/c", 1);
        store.set("a/b/d", std::string("x"));
        store.set("list", Value(ValueVector{Value(1), Value("two")}));
        store.set("gone", 5);
        ASSERT_TRUE(store.save());
    }
    {
        Data store(ValueMap(), path);
        EXPECT_EQ(store.getInt("background"), 2);
        EXPECT_TRUE(store.getBool("sound"));
        EXPECT_EQ(store.getString("name"), "Ana");
        EXPECT_EQ(store.getInt("a/b/c"), 1);
        ASSERT_EQ(store.get("list").getType(), Value::Type::VECTOR);
        EXPECT_EQ(store.get("list").asValueVector().at(1).asString(), "two");

        // Touch one key, remove two: the untouched loaded keys must survive the next save.
        store.set("background", 1);
        // Clearing a/b/d removes only that leaf: a/b stays a map that still holds c, as the size
        // check below shows.
        store.clear("gone");
        store.clear("a/b/d");
        ASSERT_TRUE(store.save());
    }
    Data store(ValueMap(), path);
    EXPECT_EQ(store.getInt("background"), 1);
    EXPECT_EQ(store.getString("name"), "Ana");
    EXPECT_TRUE(store.getBool("sound"));
    EXPECT_EQ(store.get("gone").getType(), Value::Type::NONE);
    ASSERT_EQ(store.get("a/b").getType(), Value::Type::MAP);
    EXPECT_EQ(store.get("a/b").asValueMap().size(), 1u);
    const std::string xml = readFile(path);
    // The cleared key is gone from the file entirely; it isn't written with an empty value.
    EXPECT_EQ(xml.find("gone"), std::string::npos);
    // Saving replaced the file in place: no temporary file is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.plist");
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// Ints and longs are stored differently, as a number and as text, yet each typed getter reads
// either one.
TEST_F(DataTest, IntegersAndLongsReadBackThroughEachOther) {
    Data store;
    store.set("int", 77);
    store.set("long", 123456L);
    EXPECT_EQ(store.getLong("int"), 77);
    EXPECT_EQ(store.getInt("long"), 123456);
}

// Changes made after the last save live only in memory and are lost with the store, so the reload
// sees 10 and no other key.
TEST_F(DataTest, ReadsDontChangeTheStoreAndUnsavedChangesAreDropped) {
    {
        Data store(ValueMap(), path);
        store.set("score", 10L);
        ASSERT_TRUE(store.save());
        store.set("score", 99L);
        store.set("other", 1);
    }
    Data store(ValueMap(), path);
    EXPECT_EQ(store.getLong("score"), 10);
    EXPECT_EQ(store.get("other").getType(), Value::Type::NONE);
}

// The file is cut off after a key, with no value and no closing tags. The store starts empty
// instead of failing, and the save writes a whole file over it.
TEST_F(DataTest, AnUnreadableFileStartsEmptyAndTheNextSaveReplacesIt) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    { std::ofstream(path) << "<plist version=\"1.0\"><dict><key>score</key>"; }
    Data store(ValueMap(), path);
    EXPECT_EQ(store.getLong("score"), 0);
    store.set("score", 3L);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(Data(ValueMap(), path).getLong("score"), 3);
}

// The first store has no file, so the seed fills it and the save writes both seed keys. The second
// store finds the file, and the file's background of 1 wins over the seed's 2.
TEST_F(DataTest, TheMapArgumentSeedsOnlyAStoreWithoutAFile) {
    const ValueMap seed{{"background", Value(2)}, {"fresh", Value(true)}};
    {
        Data store(seed, path);
        EXPECT_EQ(store.getInt("background"), 2);
        store.set("background", 1);
        ASSERT_TRUE(store.save());
    }
    Data store(seed, path);
    EXPECT_EQ(store.getInt("background"), 1);
    EXPECT_TRUE(store.getBool("fresh"));  // saved from the seed the first time
}

// A store built from a map alone has an empty path, and save reports false instead of writing
// anywhere.
TEST_F(DataTest, InMemoryStoresAreNeverWritten) {
    Data store(ValueMap{{"en", Value(ValueMap{{"HELLO", Value("Hello")}})}});
    EXPECT_EQ(store.getString("en/HELLO"), "Hello");
    EXPECT_EQ(store.getPath(), "");
    EXPECT_FALSE(store.save());
}

// Saving to another path writes there while the store's own path still gets no file, and the save
// reports false when the target directory is missing.
TEST_F(DataTest, SaveToAnotherPathLeavesTheStoresOwnFileAlone) {
    Data store(ValueMap(), path);
    store.set("k", 1);
    const std::string other = _scratch / "home/other.plist";
    ASSERT_TRUE(store.save(other));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Data(ValueMap(), other).getInt("k"), 1);
    // A directory that doesn't exist can't take the file; the failure is reported.
    EXPECT_FALSE(store.save(_scratch / "no/such/dir/x.plist"));
}

// score holds text, not a map, so score/best can't be made under it: set returns false and the
// stored long is unchanged.
TEST_F(DataTest, RefusedSetsKeepTheStoredValue) {
    Data store;
    store.set("score", 120L);
    EXPECT_FALSE(store.set("score/best", 1));
    EXPECT_EQ(store.getLong("score"), 120);
    EXPECT_EQ(store.get("score/best").getType(), Value::Type::NONE);
}

}  // namespace
}  // namespace data
}  // namespace zamber
