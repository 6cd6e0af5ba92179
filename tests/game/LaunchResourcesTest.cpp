// The string tables and the screen setup over the game's real, built resources, on every device
// the platform can stand in for and in every language of the game (and one it doesn't have), in
// the order the launch runs them: English table, the language's table, then the screen. The
// frames the launch requires of each sprite sheet, against the resource manifest. And the
// launch's check of its files over copies of them with one damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Manifest.h"
#include "localizer/Localizer.h"
#include "platform/ScratchDirectory.h"
#include "settings/ScreenSetting.h"
#include "tovik/audio/linux/AOAudioSession.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Application.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PreferredLanguages.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace {

using tovik::PlatformPaths;

const std::string kResources = std::string(TOVIK_BUILD_DIR) + "/Resources";

// The platform's own answers for language and device; only the launch hooks are the test's.
class PlatformApplication : public tovik::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The launch's clock, GL context and director over the built resources, with `App` as the
// process's application.
template <class App>
class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformPaths::setResourceDirectory(kResources);
        PlatformPaths::setHomeDirectory(_scratch / "home");
        tovik::FileUtils::destroyInstance();
        ASSERT_NE(tovik::FileUtils::getInstance(), nullptr);
        tovik::Clock::setCurrent(&_clock);
        std::string error;
        ASSERT_TRUE(_host.init(&error)) << error;
    }
    void TearDown() override {
        tovik::Director* director = tovik::Director::getInstance();
        director->end();
        director->mainLoop();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        // The launch's sounds made the audio engine on the default device: it goes too, so that
        // the next test makes its own on the device it chooses.
        tovik::SimpleAudioEngine::end();
        tovik::AOAudioSession::sharedInstance().reset();
        tovik::RunLoop::getMain()->runPostedWork();
        tovik::TKDirectorCaller::destroy();
        tovik::Clock::setCurrent(nullptr);
        tovik::DeviceProfile::setCurrent("phone-4.7");
        tovik::PreferredLanguages::setOverride("");
        Localizer::getInstance()->setCurrentLanguage(tovik::LanguageType::ENGLISH);
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    tovik::testing::ScratchDirectory _scratch;
    tovik::VirtualClock _clock;
    tovik::EGLSurfacelessHost _host;
    App _application;
};

class LaunchResourcesTest : public LaunchFixture<PlatformApplication> {
protected:
    // The shared text as the table of `code` holds it, read directly.
    static std::string shareTextOf(const std::string& code) {
        const tovik::ValueMap table =
            tovik::FileUtils::getInstance()->getValueMapFromFile(kResources + "/strings/strings-" + code + ".plist");
        const auto entry = table.find("SHARE_TWITTER_MESSAGE");
        return entry == table.end() ? std::string() : entry->second.asString();
    }
};

TEST_F(LaunchResourcesTest, EveryDeviceAndLanguageFindsItsTextsAndItsResources) {
    const struct {
        const char* device;
        float designHeight;
        const char* directory;
        float scale;
    } devices[] = {
        {"phone-3.5", 960, "640x960", 1.0f},
        {"phone-4", 1136, "640x960", 1.0f},
        {"phone-4.7", 1138.3467f, "750x1334", 1.5f},
        {"tablet", 1024, "1536x2048", 2.0f},
    };
    std::vector<std::string> preferred;
    for (const auto& language : Localizer::languageCodes()) preferred.push_back(language.second);
    preferred.push_back("sv");  // no table of its own: the game runs in English

    const std::string englishText = shareTextOf("en");
    ASSERT_FALSE(englishText.empty()) << "the resources are built into " << kResources;

    for (const auto& device : devices) {
        ASSERT_TRUE(tovik::DeviceProfile::setCurrent(device.device));
        const tovik::DeviceProfile& profile = tovik::DeviceProfile::current();
        tovik::GLView* view = tovik::GLView::createWithEAGLView(tovik::TKEAGLView::viewWithFrame(
            &_host, profile.widthPoints, profile.heightPoints, profile.contentScale));
        tovik::Director::getInstance()->setOpenGLView(view);

        for (const std::string& language : preferred) {
            SCOPED_TRACE(std::string(device.device) + " in " + language);
            tovik::PreferredLanguages::setOverride(language);
            Localizer* localizer = Localizer::getInstance();
            localizer->setCurrentLanguage(_application.getCurrentLanguage());
            const std::string code = localizer->getCurrentLanguageCode();
            EXPECT_EQ(code, language == "sv" ? "en" : language);

            // The tables come from the resource root, before the screen sets its search paths.
            tovik::FileUtils::getInstance()->setSearchPaths({});
            localizer->loadStrings("strings/strings-en.plist");
            localizer->loadStrings("strings/strings-" + code + ".plist");
            ScreenSetting::init(view);

            const std::string text = localizer->getLocalizedString("SHARE_TWITTER_MESSAGE");
            EXPECT_EQ(text, shareTextOf(code));
            EXPECT_EQ(occurrences(text, "{SCORE}"), 1u) << text;
            EXPECT_EQ(occurrences(text, "{APP_ID}"), 1u) << text;
            if (code != "en") {
                EXPECT_NE(text, englishText) << "a translation, not the fallback";
            }

            const bool tablet = profile.idiom == tovik::DeviceProfile::Idiom::Tablet;
            EXPECT_FLOAT_EQ(ScreenSetting::visibleSize().width, tablet ? 768 : 640);
            EXPECT_NEAR(ScreenSetting::visibleSize().height, device.designHeight, 1e-3);
            EXPECT_FLOAT_EQ(tovik::Director::getInstance()->getContentScaleFactor(), device.scale);

            const std::string directory = kResources + "/" + device.directory;
            tovik::FileUtils* files = tovik::FileUtils::getInstance();
            EXPECT_EQ(files->fullPathForFilename("lang.plist"), directory + "/" + code + "/lang.plist");
            EXPECT_EQ(files->fullPathForFilename("UI.plist"), directory + "/UI.plist");
            EXPECT_EQ(files->fullPathForFilename("strings/strings-en.plist"), kResources + "/strings/strings-en.plist");
        }
    }
}

// The TrueType font's bytes with its glyph outlines, their index and the glyph count zeroed: the
// face still opens, and draws nothing.
std::string withoutGlyphs(std::string font) {
    auto number = [&font](size_t at, int bytes) {
        size_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(font.at(at + i));
        return value;
    };
    const size_t tables = number(4, 2);
    for (size_t table = 0; table < tables; ++table) {
        const size_t record = 12 + 16 * table;
        const std::string tag = font.substr(record, 4);
        if (tag == "glyf" || tag == "loca" || tag == "maxp") {
            font.replace(number(record + 8, 4), number(record + 12, 4), number(record + 12, 4), '\0');
        }
    }
    return font;
}

// The launch's check of its files over a copy of the built resources with one file damaged in a
// way that loads, on the default phone: each would have the game play on, drawing another
// language's pictures or letters that aren't there. The check refuses it, naming it with why.
class LaunchCheckTest : public LaunchFixture<AppDelegate> {};

TEST_F(LaunchCheckTest, FilesThatLoadButCantBeDrawnStopTheLaunchNamingThem) {
    const struct {
        const char* what;
        const char* language;
        const char* file;  // under the resources
        std::function<std::string(const std::string&)> damage;  // null: the file is removed
        const char* named;
    } cases[] = {
        // A language's folder that lost one of its sheet's two files.
        {"a language's texture removed", "fr", "750x1334/fr/lang.png", nullptr,
         "can't load the sprite sheet lang.plist: its texture 750x1334/fr/lang.png is missing"},
        {"a language's sheet removed", "fr", "750x1334/fr/lang.plist", nullptr,
         "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist is missing"},
        // Numbers the score's font can't hold.
        {"the 0's offset past 32 bits", "en", "750x1334/manteka.fnt",
         [](std::string text) {
             const size_t offset = text.find("xoffset=", text.find("char id=48 ")) + std::strlen("xoffset=");
             return text.replace(offset, text.find(' ', offset) - offset, "99999999999");
         },
         "can't load the font manteka.fnt: 750x1334/manteka.fnt isn't a bitmap font the engine reads"},
        {"a letter past 16 bits, over the 1", "en", "750x1334/manteka.fnt",
         [](const std::string& text) {
             return text + "char id=65585 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n";
         },
         "can't load the font manteka.fnt: 750x1334/manteka.fnt isn't a bitmap font the engine reads"},
        {"a TrueType font without glyphs", "en", "fonts/manteka.ttf", withoutGlyphs,
         "can't load the font fonts/manteka.ttf: fonts/manteka.ttf has no letters \"+0123456789\" at size 37, "
         "which the game writes with it"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string resources = _scratch / ("resources" + std::to_string(index++));
        std::filesystem::copy(kResources, resources, std::filesystem::copy_options::recursive);
        const std::string damaged = resources + "/" + c.file;
        ASSERT_TRUE(std::filesystem::is_regular_file(damaged));
        if (c.damage) {
            const std::string bytes = c.damage(tovik::testing::readFile(damaged));
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
        } else {
            std::filesystem::remove(damaged);
        }

        PlatformPaths::setResourceDirectory(resources);
        tovik::FileUtils::destroyInstance();
        ASSERT_TRUE(tovik::DeviceProfile::setCurrent("phone-4.7"));
        tovik::PreferredLanguages::setOverride(c.language);
        Localizer::getInstance()->setCurrentLanguage(_application.getCurrentLanguage());
        const tovik::DeviceProfile& profile = tovik::DeviceProfile::current();
        tovik::GLView* view = tovik::GLView::createWithEAGLView(tovik::TKEAGLView::viewWithFrame(
            &_host, profile.widthPoints, profile.heightPoints, profile.contentScale));
        tovik::Director::getInstance()->setOpenGLView(view);
        ScreenSetting::init(view);

        ::testing::internal::CaptureStderr();
        const bool loaded = _application.loadResource();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;

        // Every cache the check filled goes with the director, so the next case reads its own copy.
        tovik::Director* director = tovik::Director::getInstance();
        director->end();
        director->mainLoop();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The launch refuses a sheet that lacks a frame it lists, so the list must hold every frame the
// manifest builds for the game to ask for, and only those.
TEST(LaunchSheetFramesTest, TheLaunchRequiresEveryFrameOfTheManifestFromItsSheet) {
    const assets::Manifest manifest = assets::Manifest::load(std::string(TOVIK_SOURCE_DIR) + "/resources/manifest.txt");
    std::vector<std::string> sheets;
    for (const assets::Sheet& sheet : manifest.sheets) {
        const std::string file = sheet.name + ".plist";
        sheets.push_back(file);
        std::vector<std::string> expected;
        for (const assets::Frame& frame : sheet.frames) expected.push_back(frame.name);
        for (const assets::TextFrame& text : sheet.texts) expected.push_back(text.name);
        std::vector<std::string> required = AppDelegate::framesOf(file);
        std::sort(expected.begin(), expected.end());
        std::sort(required.begin(), required.end());
        EXPECT_EQ(required, expected) << file;
    }
    std::vector<std::string> loaded = AppDelegate::spriteSheets();
    std::sort(sheets.begin(), sheets.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, sheets);
}

}  // namespace
