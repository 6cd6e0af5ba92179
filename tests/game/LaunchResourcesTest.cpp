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
#include "fixtures/ImageFixtures.h"
#include "localizer/Localizer.h"
#include "platform/ScratchDirectory.h"
#include "settings/ScreenSetting.h"
#include "sfx/GameSound.h"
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
            AppDelegate::loadStringTables();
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

// The TrueType font's bytes with the tables named zeroed.
std::string withTablesZeroed(std::string font, const std::vector<std::string>& zeroed) {
    auto number = [&font](size_t at, int bytes) {
        size_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(font.at(at + i));
        return value;
    };
    const size_t tables = number(4, 2);
    for (size_t table = 0; table < tables; ++table) {
        const size_t record = 12 + 16 * table;
        const std::string tag = font.substr(record, 4);
        if (std::find(zeroed.begin(), zeroed.end(), tag) != zeroed.end()) {
            font.replace(number(record + 8, 4), number(record + 12, 4), number(record + 12, 4), '\0');
        }
    }
    return font;
}

// Its glyph outlines, their index and the glyph count zeroed: the face still opens, and has no
// letters.
std::string withoutGlyphs(const std::string& font) { return withTablesZeroed(font, {"glyf", "loca", "maxp"}); }

// Its glyph outlines alone zeroed: every letter is there, and draws as nothing.
std::string withBlankGlyphs(const std::string& font) { return withTablesZeroed(font, {"glyf"}); }

// The bytes with the first `from` after the first `anchor` replaced by `to`; as they were when
// either is missing, which the check then passes.
std::function<std::string(const std::string&)> replacingAfter(const std::string& anchor, const std::string& from,
                                                              const std::string& to) {
    return [=](std::string bytes) {
        const size_t at = bytes.find(from, bytes.find(anchor));
        return bytes.find(anchor) == std::string::npos || at == std::string::npos
                   ? bytes
                   : bytes.replace(at, from.size(), to);
    };
}

// The bitmap font's text with the number after `key` on the line that starts with `line` set to
// `value`.
std::function<std::string(const std::string&)> withFontNumber(const std::string& line, const std::string& key,
                                                              const std::string& value) {
    return [=](std::string text) {
        const size_t offset = text.find(key, text.find(line)) + key.size();
        return text.replace(offset, text.find(' ', offset) - offset, value);
    };
}

// A PNG of twice the width and height of the PNG given (whose size its header holds), blank.
std::string twiceTheSize(const std::string& png) {
    auto number = [&png](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png.at(at + i));
        return static_cast<int>(value);
    };
    const int width = 2 * number(16);
    const int height = 2 * number(20);
    const fixtures::Bytes bytes = fixtures::encodePng(width, height, PNG_COLOR_TYPE_GRAY, 8,
                                                      fixtures::Bytes(static_cast<size_t>(width) * height, 0));
    return std::string(bytes.begin(), bytes.end());
}

// The launch's check of its files over a copy of the built resources with one file damaged in a
// way that loads, on the default phone: each would have the game play on, drawing another
// language's pictures or letters that aren't there. The check refuses it, naming it with why.
class LaunchCheckTest : public LaunchFixture<AppDelegate> {
protected:
    using Damage = std::function<std::string(const std::string&)>;
    // What takes a file's place: its bytes damaged, nothing, a directory, or a symbolic link to
    // itself (a loop the system gives up on).
    enum class InItsPlace { Damaged, Nothing, Directory, LinkIntoALoop };

    // Makes a new copy of the built resources, with `file` (under them) damaged, the game's
    // resources, in the language.
    void useDamagedCopy(const std::string& language, const std::string& file, InItsPlace inItsPlace,
                        const Damage& damage) {
        const std::string resources = _scratch / ("resources" + std::to_string(_copies++));
        std::filesystem::copy(kResources, resources, std::filesystem::copy_options::recursive);
        const std::string damaged = resources + "/" + file;
        EXPECT_TRUE(std::filesystem::is_regular_file(damaged)) << damaged;
        if (inItsPlace == InItsPlace::Damaged) {
            const std::string bytes = damage(tovik::testing::readFile(damaged));
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
        } else {
            std::filesystem::remove(damaged);
            if (inItsPlace == InItsPlace::Directory) std::filesystem::create_directory(damaged);
            if (inItsPlace == InItsPlace::LinkIntoALoop) {
                std::filesystem::create_symlink(std::filesystem::path(damaged).filename(), damaged);
            }
        }

        PlatformPaths::setResourceDirectory(resources);
        tovik::FileUtils::destroyInstance();
        EXPECT_TRUE(tovik::DeviceProfile::setCurrent("phone-4.7"));
        tovik::PreferredLanguages::setOverride(language);
        Localizer::getInstance()->setCurrentLanguage(_application.getCurrentLanguage());
    }

    // Runs the launch's check over a new copy of the built resources with `file` (under them)
    // damaged, in the language, with what it said on the error stream in *said.
    bool checkWithDamaged(const std::string& language, const std::string& file, InItsPlace inItsPlace,
                          const Damage& damage, std::string* said) {
        useDamagedCopy(language, file, inItsPlace, damage);
        const tovik::DeviceProfile& profile = tovik::DeviceProfile::current();
        tovik::GLView* view = tovik::GLView::createWithEAGLView(tovik::TKEAGLView::viewWithFrame(
            &_host, profile.widthPoints, profile.heightPoints, profile.contentScale));
        tovik::Director::getInstance()->setOpenGLView(view);
        ScreenSetting::init(view);

        ::testing::internal::CaptureStderr();
        const bool loaded = _application.loadResource();
        *said = ::testing::internal::GetCapturedStderr();
        return loaded;
    }

    // Every cache the check filled goes with the director, so the next case reads its own copy.
    static void endTheDirector() {
        tovik::Director* director = tovik::Director::getInstance();
        director->end();
        director->mainLoop();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    int _copies = 0;
};

TEST_F(LaunchCheckTest, FilesThatLoadButCantBeDrawnStopTheLaunchNamingThem) {
    // The built page, by its absolute name: the file is there.
    const std::string absolutePage = kResources + "/750x1334/manteka.png";
    const std::string absolutePageNamed = "can't load the font manteka.fnt: 750x1334/manteka.fnt names its page "
                                          "image " + absolutePage + ", which isn't a file in its own folder";
    const struct {
        const char* what;
        const char* language;
        const char* file;  // under the resources
        std::function<std::string(const std::string&)> damage;  // null: `instead` takes the file's place
        const char* named;
        InItsPlace instead = InItsPlace::Nothing;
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
        {"a TrueType font whose glyphs draw nothing", "en", "fonts/manteka.ttf", withBlankGlyphs,
         "can't load the font fonts/manteka.ttf: fonts/manteka.ttf has no letters \"+0123456789\" at size 37, "
         "which the game writes with it"},
        // A sheet's texture named outside the sheet's folder: another sheet's, another language's.
        {"a sheet's texture in the folder above it", "en", "750x1334/en/lang.plist",
         replacingAfter("textureFileName", "lang.png", "../UI.png"),
         "can't load the sprite sheet lang.plist: 750x1334/en/lang.plist names its texture ../UI.png, "
         "which isn't a file in its own folder"},
        {"a sheet's texture in another language's folder", "fr", "750x1334/fr/lang.plist",
         replacingAfter("textureFileName", "lang.png", "../en/lang.png"),
         "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist names its texture ../en/lang.png, "
         "which isn't a file in its own folder"},
        {"a sheet's texture named as its folder", "en", "750x1334/UI.plist",
         replacingAfter("textureFileName", "UI.png", "."),
         "can't load the sprite sheet UI.plist: 750x1334/UI.plist names its texture ., which isn't a file in its "
         "own folder"},
        // A font's page named outside the font's folder, as a sheet's texture is refused.
        {"the score's font page in the folder above it", "en", "750x1334/manteka.fnt",
         replacingAfter("page id=0", "manteka.png", "../750x1334/manteka.png"),
         "can't load the font manteka.fnt: 750x1334/manteka.fnt names its page image ../750x1334/manteka.png, "
         "which isn't a file in its own folder"},
        {"the score's font page by an absolute name", "en", "750x1334/manteka.fnt",
         replacingAfter("page id=0", "manteka.png", absolutePage), absolutePageNamed.c_str()},
        // A sheet that adds a frame the game asks another sheet for: the later sheet's is never
        // added, and the game would draw the first one's in its place.
        {"UI's sheet given a frame of the objects' sheet", "en", "750x1334/UI.plist",
         replacingAfter("<key>frames</key>", "<dict>",
                        "<dict><key>1sky.png</key><dict><key>frame</key><string>{{2,670},{255,255}}</string>"
                        "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                        "<key>sourceColorRect</key><string>{{0,0},{255,255}}</string>"
                        "<key>sourceSize</key><string>{255,255}</string></dict>"),
         "vantrel: the sprite sheet UI.plist has a frame 1sky.png, which the game asks the sprite sheet "
         "Object.plist for: the game would draw UI.plist's in its place\n"
         "vantrel: can't load the sprite sheet UI.plist\n"},
        // A link into a loop is named as one, as a texture in a loop is, wherever the search for
        // the file meets it.
        {"a sheet in a loop of links", "en", "750x1334/UI.plist", nullptr,
         "can't load the sprite sheet UI.plist: 750x1334/UI.plist can't be read: Too many levels of symbolic links",
         InItsPlace::LinkIntoALoop},
        {"a language's sheet in a loop of links", "fr", "750x1334/fr/lang.plist", nullptr,
         "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist can't be read: Too many levels of symbolic "
         "links",
         InItsPlace::LinkIntoALoop},
        {"the score's font in a loop of links", "en", "750x1334/manteka.fnt", nullptr,
         "can't load the font manteka.fnt: 750x1334/manteka.fnt can't be read: Too many levels of symbolic links",
         InItsPlace::LinkIntoALoop},
        {"a TrueType font in a loop of links", "en", "fonts/manteka.ttf", nullptr,
         "can't load the font fonts/manteka.ttf: fonts/manteka.ttf can't be read: Too many levels of symbolic links",
         InItsPlace::LinkIntoALoop},
        // Sizes that differ from what the sheet or the font says, and a value of another type.
        {"a sheet's texture of twice its size", "en", "750x1334/UI.png", twiceTheSize,
         "can't load the sprite sheet UI.plist: its texture 750x1334/UI.png is 2048 x 4096 pixels, where its "
         "metadata says {1024,2048}"},
        {"a frame's rotation written as text", "en", "750x1334/UI.plist",
         replacingAfter("<key>btn_play.png</key>", "<false/>", "<string>yes</string>"),
         "the sprite sheet UI.plist has a frame btn_play.png whose \"rotated\" is a string, not a boolean"},
        {"a sheet's format written as text", "en", "750x1334/Object.plist",
         replacingAfter("<key>format</key>", "<integer>2</integer>", "<string>2</string>"),
         "can't load the sprite sheet Object.plist: its metadata's \"format\" is a string, not an integer"},
        {"a sheet's texture named by a number", "en", "750x1334/UI.plist",
         replacingAfter("<key>textureFileName</key>", "<string>UI.png</string>", "<integer>1</integer>"),
         "can't load the sprite sheet UI.plist: its metadata's \"textureFileName\" is an integer, not a string"},
        {"the score's font page of twice its size", "en", "750x1334/manteka.png", twiceTheSize,
         "can't load the font manteka.fnt: its page image 750x1334/manteka.png is 2048 x 2048 pixels, where "
         "750x1334/manteka.fnt says 1024 x 1024"},
        // A digit the score draws as nothing, or off its label.
        {"the 1 of no size", "en", "750x1334/manteka.fnt",
         [](const std::string& text) {
             return withFontNumber("char id=49 ", "height=", "0")(withFontNumber("char id=49 ", "width=", "0")(text));
         },
         "can't load the font manteka.fnt: 750x1334/manteka.fnt has an empty letter \"1\": its rectangle "
         "{{762,2},{0,0}} holds no pixels"},
        {"the 1 of no width", "en", "750x1334/manteka.fnt", withFontNumber("char id=49 ", "width=", "0"),
         "750x1334/manteka.fnt has an empty letter \"1\""},
        {"the 1 far to the right", "en", "750x1334/manteka.fnt", withFontNumber("char id=49 ", "xoffset=", "30000"),
         "can't load the font manteka.fnt: 750x1334/manteka.fnt places its letter \"1\" beyond its page's 1024 x "
         "1024 pixels from where it is written: x offset 30000, y offset 9, width 36, height 83, advance 41"},
        {"the 1 far below", "en", "750x1334/manteka.fnt", withFontNumber("char id=49 ", "yoffset=", "30000"),
         "750x1334/manteka.fnt places its letter \"1\" beyond its page's 1024 x 1024 pixels"},
        {"the 1 far above", "en", "750x1334/manteka.fnt", withFontNumber("char id=49 ", "yoffset=", "-30000"),
         "750x1334/manteka.fnt places its letter \"1\" beyond its page's 1024 x 1024 pixels"},
        {"the 1 advancing far", "en", "750x1334/manteka.fnt", withFontNumber("char id=49 ", "xadvance=", "30000"),
         "750x1334/manteka.fnt places its letter \"1\" beyond its page's 1024 x 1024 pixels"},
        {"the 1 advancing far back", "en", "750x1334/manteka.fnt",
         withFontNumber("char id=49 ", "xadvance=", "-30000"),
         "750x1334/manteka.fnt places its letter \"1\" beyond its page's 1024 x 1024 pixels"},
        {"lines far apart", "en", "750x1334/manteka.fnt", withFontNumber("common ", "lineHeight=", "65535"),
         "can't load the font manteka.fnt: 750x1334/manteka.fnt gives a line height of 65535, taller than its "
         "page's 1024 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_FALSE(checkWithDamaged(c.language, c.file, c.damage ? InItsPlace::Damaged : c.instead, c.damage, &said));
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        endTheDirector();
    }
}

// A sound that can't be loaded keeps no picture from being drawn: the launch names it once, with
// why, and goes on, and the game plays on without it, playing it as an effect or as music saying
// nothing more.
TEST_F(LaunchCheckTest, SoundsThatCantBeLoadedAreNamedOnceAndLeftOut) {
    const struct {
        const char* what;
        const char* sound;
        InItsPlace inItsPlace;
        Damage damage;
        const char* why;
    } cases[] = {
        {"removed", "sfx/jump.mp3", InItsPlace::Nothing, nullptr, "it is missing"},
        {"emptied", "sfx/jump.mp3", InItsPlace::Damaged, [](const std::string&) { return std::string(); },
         "it is empty"},
        {"every byte zeroed", "sfx/jump.mp3", InItsPlace::Damaged,
         [](const std::string& bytes) { return std::string(bytes.size(), '\0'); },
         "it isn't a sound the engine decodes"},
        {"cut to its first bytes", "ios/sfx/bird4.mp3", InItsPlace::Damaged,
         [](const std::string& bytes) { return bytes.substr(0, 40); }, "it isn't a sound the engine decodes"},
        {"the music, a directory", "ios/sfx/water.mp3", InItsPlace::Directory, nullptr,
         "it is a directory, not a regular file"},
        {"in a loop of links", "sfx/land.mp3", InItsPlace::LinkIntoALoop, nullptr,
         "it can't be read: Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_TRUE(checkWithDamaged("en", c.sound, c.inItsPlace, c.damage, &said)) << said;
        EXPECT_NE(said.find(std::string("vantrel: can't load the sound ") + c.sound + ": " + c.why +
                            "; the game plays on without it\n"),
                  std::string::npos)
            << said;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GameSound::getInstance()->playEffect(c.sound, false), GameSound::kEffectNotPlayed);
        GameSound::getInstance()->playBackgroundMusic(c.sound, true);
        said += ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(said, c.sound), 1u) << said;
        endTheDirector();
    }
}

// A string table that is missing draws nothing: the launch names it in the log once, whether
// the language is English, whose table is the others' fallback, or another.
TEST_F(LaunchCheckTest, AStringTableThatIsMissingIsNamedOnce) {
    const struct {
        const char* language;
        const char* table;  // under the resources
    } cases[] = {
        {"en", "strings/strings-en.plist"},
        {"fr", "strings/strings-en.plist"},
        {"fr", "strings/strings-fr.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " in " + c.language);
        useDamagedCopy(c.language, c.table, InItsPlace::Nothing, nullptr);
        ::testing::internal::CaptureStderr();
        AppDelegate::loadStringTables();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(said, std::string("the string table ") + c.table + " is missing"), 1u) << said;
        EXPECT_EQ(occurrences(said, "the string table"), 1u) << "the other table reads: " << said;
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
