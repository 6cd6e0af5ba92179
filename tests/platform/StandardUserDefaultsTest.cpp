/*
 * Checks the Linux user-defaults store. Values set through the process-wide instance are visible
 * at once, but reach the property-list file only on synchronize or when the instance is destroyed.
 * A fresh instance then reads them back from that file. Each test points the home directory at its
 * own scratch directory, so the file path derives from it, and the instance is reset around each
 * test so no state or path carries over.
 */
#include "tovik/platform/linux/StandardUserDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/PropertyList.h"

namespace tovik {
namespace {

using testing::ScratchDirectory;

class StandardUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Destroyed first so the next getInstance resolves its file under the scratch home just
        // set.
        StandardUserDefaults::destroyInstance();
        PlatformPaths::setHomeDirectory(_scratch.path());
        path = PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName;
    }
    void TearDown() override {
        // The instance goes before the home is cleared, so anything it saves on destruction still
        // lands in the scratch directory, which _scratch removes after TearDown.
        StandardUserDefaults::destroyInstance();
        PlatformPaths::setHomeDirectory("");
        // The language override is process-wide and would otherwise leak into later tests.
        PreferredLanguages::setOverride("");
    }

    ScratchDirectory _scratch;
    std::string path;
};

TEST_F(StandardUserDefaultsTest, ValuesPersistThroughSynchronize) {
    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    EXPECT_EQ(defaults->path(), path);
    EXPECT_FALSE(defaults->objectForKey("tokenvalide"));
    defaults->setObject("tokenvalide", PropertyListObject::string("ok"));
    defaults->setObject("soundsystem_key_effects", PropertyListObject::boolean(false));
    defaults->setObject("ad_7", PropertyListObject::dictionary({{"Repeat", PropertyListObject::integer(3)}}));
    EXPECT_EQ(defaults->objectForKey("tokenvalide")->text(), "ok");
    // setObject alone writes nothing to disk.
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(defaults->synchronize());
    PropertyListObject stored;
    ASSERT_TRUE(PropertyList::readFile(path, stored));
    EXPECT_EQ(stored.find("tokenvalide")->text(), "ok");

    defaults->removeObjectForKey("tokenvalide");
    StandardUserDefaults::destroyInstance();  // saves what changed
    defaults = StandardUserDefaults::getInstance();
    EXPECT_FALSE(defaults->objectForKey("tokenvalide"));
    EXPECT_EQ(*defaults->objectForKey("soundsystem_key_effects"), PropertyListObject::boolean(false));
    EXPECT_EQ(defaults->objectForKey("ad_7")->find("Repeat")->integerValue(), 3);
}

TEST_F(StandardUserDefaultsTest, AnUnreadableFileStartsEmptyAndIsReplaced) {
    // A plist cut off inside its dictionary does not parse, so the store starts empty and the
    // first synchronize overwrites the file.
    _scratch.write("config/UserDefaults.plist", "<plist><dict><key>a</key>");
    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    EXPECT_FALSE(defaults->objectForKey("a"));
    defaults->setObject("a", PropertyListObject::integer(1));
    ASSERT_TRUE(defaults->synchronize());
    PropertyListObject stored;
    ASSERT_TRUE(PropertyList::readFile(path, stored));
    EXPECT_EQ(stored.find("a")->integerValue(), 1);
}

TEST_F(StandardUserDefaultsTest, LanguagesComeFromThePreferredLanguages) {
    PreferredLanguages::setOverride("pt-BR");
    // AppleLanguages is answered from the preferred-languages override, here a single entry.
    const auto languages = StandardUserDefaults::getInstance()->objectForKey("AppleLanguages");
    ASSERT_TRUE(languages);
    ASSERT_EQ(languages->items().size(), 1u);
    EXPECT_EQ(languages->items()[0].text(), "pt-BR");
}

// The promotion overlay writes from its own thread while the main thread reads and saves.
TEST_F(StandardUserDefaultsTest, ThreadsShareTheStore) {
    StandardUserDefaults* defaults = StandardUserDefaults::getInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([defaults, t] {
            for (int i = 0; i < 200; ++i) {
                // Four threads each cycle through ten keys (i % 10), giving 4 × 10 = 40 distinct
                // keys; the last write to ad_3_9 is i = 199, the final i with remainder 9.
                const std::string key = "ad_" + std::to_string(t) + "_" + std::to_string(i % 10);
                defaults->setObject(key, PropertyListObject::integer(i));
                defaults->objectForKey(key);
                if (i % 50 == 0) defaults->synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(defaults->synchronize());
    PropertyListObject stored;
    ASSERT_TRUE(PropertyList::readFile(path, stored));
    // Exactly 40 also means nothing besides these keys reaches the file.
    EXPECT_EQ(stored.entries().size(), 40u);
    EXPECT_EQ(stored.find("ad_3_9")->integerValue(), 199);
}

}  // namespace
}  // namespace tovik
