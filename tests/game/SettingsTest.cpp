// The game's persistent settings over real files: defaults, the best score rule, the theme rule,
// and files whose values have the wrong kind.

#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "GameTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(tovik::FileUtils::getInstance(), nullptr); }
    void TearDown() override { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }
    Settings* make() {
        auto* settings = new Settings(_path);
        settings->autorelease();
        return settings;
    }
    tovik::testing::ScratchDirectory _scratch;
    const std::string _path = _scratch / "settings.plist";
};

TEST_F(SettingsTest, FirstStartReadsZerosAndTheFirstSaveMakesTheFile) {
    Settings* settings = make();
    EXPECT_EQ(settings->getScore(), 0);
    EXPECT_EQ(settings->getBackground(), 0);
    EXPECT_EQ(settings->getReadyShowCount(), 0);
    EXPECT_EQ(settings->getReadyRetry(), 0);
    settings->increaseReadyShowCount();
    settings->setReadyRetry(1);
    EXPECT_FALSE(std::ifstream(_path).good()) << "only a new best score saves by itself";
    ASSERT_TRUE(settings->save());

    Settings* reread = make();
    EXPECT_EQ(reread->getReadyShowCount(), 1);
    EXPECT_EQ(reread->getReadyRetry(), 1);
}

TEST_F(SettingsTest, OnlyABetterScoreIsStoredAndSavedAtOnce) {
    Settings* settings = make();
    EXPECT_TRUE(settings->updateScore(42));
    const std::string saved = contents(_path);
    EXPECT_NE(saved.find("<key>score</key>"), std::string::npos);
    EXPECT_NE(saved.find("<string>42</string>"), std::string::npos) << "the best score is kept as decimal text";

    settings->setReadyRetry(3);  // in memory only
    EXPECT_FALSE(settings->updateScore(42)) << "an equal score is no new best";
    EXPECT_FALSE(settings->updateScore(7));
    EXPECT_EQ(contents(_path), saved) << "nothing was written";
    EXPECT_EQ(settings->getScore(), 42);

    EXPECT_TRUE(settings->updateScore(43));
    EXPECT_EQ(make()->getScore(), 43);
    EXPECT_EQ(make()->getReadyRetry(), 3) << "a new best score saves everything held";
}

// From every stored theme only the two others come; from a value outside the themes any of the
// three can.
TEST_F(SettingsTest, NewThemeIsNeverTheStoredOne) {
    std::srand(11);
    for (int from = 0; from < 3; ++from) {
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            write(_path, game_testing::plistOf({{"background", "<integer>" + std::to_string(from) + "</integer>"}}));
            Settings* settings = make();
            settings->setBackground();
            seen.insert(settings->getBackground());
        }
        std::set<int> others = {0, 1, 2};
        others.erase(from);
        EXPECT_EQ(seen, others) << "from theme " << from;
    }
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        write(_path, game_testing::plistOf({{"background", "<integer>7</integer>"}}));
        Settings* settings = make();
        EXPECT_EQ(settings->getBackground(), 0) << "a theme without scenery reads as the first";
        settings->setBackground();
        seen.insert(settings->getBackground());
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

// Values of the wrong kind, and best scores no round can make, read as that key's default;
// the other keys keep their values and reading never rewrites the file.
TEST_F(SettingsTest, ValuesOfTheWrongKindReadAsDefaults) {
    const struct {
        const char* key;
        std::string element;
    } cases[] = {
        {"score", "<integer>120</integer>"},
        {"score", "<string>-5</string>"},
        {"score", "<string>99999999999999999999999</string>"},
        {"score", "<string>3000000000</string>"},
        {"score", "<string>12abc</string>"},
        {"score", "<string></string>"},
        {"score", "<array><string>1</string></array>"},
        {"background", "<string>2</string>"},
        {"background", "<integer>-1</integer>"},
        {"background", "<real>1.0</real>"},
        {"background", "<dict><key>a</key><integer>1</integer></dict>"},
        {"ReadyShowCount", "<string>12</string>"},
        {"ReadyRetry", "<true/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.element);
        std::vector<std::pair<std::string, std::string>> entries = {{"score", "<string>17</string>"},
                                                                    {"background", "<integer>1</integer>"},
                                                                    {"ReadyShowCount", "<integer>4</integer>"},
                                                                    {"ReadyRetry", "<integer>1</integer>"}};
        for (auto& entry : entries) {
            if (entry.first == c.key) entry.second = c.element;
        }
        const std::string text = game_testing::plistOf(entries);
        write(_path, text);
        Settings* settings = make();
        const std::string key = c.key;
        EXPECT_EQ(settings->getScore(), key == "score" ? 0 : 17);
        EXPECT_EQ(settings->getBackground(), key == "background" ? 0 : 1);
        EXPECT_EQ(settings->getReadyShowCount(), key == "ReadyShowCount" ? 0 : 4);
        EXPECT_EQ(settings->getReadyRetry(), key == "ReadyRetry" ? 0 : 1);
        EXPECT_EQ(contents(_path), text);
    }
    // The largest score a round can make still reads back.
    write(_path, game_testing::plistOf({{"score", "<string>2147483647</string>"}}));
    EXPECT_EQ(make()->getScore(), 2147483647);
}

}  // namespace
