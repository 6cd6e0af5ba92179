/*
 * Checks how ScreenSetting turns a GL view's frame and the application's device class into a
 * design size, a content scale and a resource search path list. Each test runs the real director
 * over a surfaceless EGL context, with the resource root in a scratch directory. initWithFrame
 * sets the device class and the frame before calling ScreenSetting::init, which reads both. The
 * tests then read the results back from ScreenSetting, the director's content scale and FileUtils'
 * search paths.
 */
#include "settings/ScreenSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "localizer/Localizer.h"
#include "platform/ScratchDirectory.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace {

using tovik::LanguageType;
using tovik::PlatformPaths;
using tovik::Size;
using tovik::TargetPlatform;

// The director with a GL view whose frame each test sets, the resource root in a scratch
// directory, and an application whose device class each test chooses.
class ScreenSettingTest : public ::testing::Test {
protected:
    // The paths are set before FileUtils is destroyed and fetched again, so the new instance
    // starts from the scratch resource root rather than one left by an earlier test.
    void SetUp() override {
        PlatformPaths::setResourceDirectory(_scratch / "Resources");
        PlatformPaths::setHomeDirectory(_scratch / "home");
        tovik::FileUtils::destroyInstance();
        ASSERT_NE(tovik::FileUtils::getInstance(), nullptr);
        tovik::Clock::setCurrent(&_clock);
        std::string error;
        ASSERT_TRUE(_host.init(&error)) << error;
        // The view starts at 320x480 with scale 1; each test resizes it through initWithFrame, so
        // this frame only has to be valid.
        _glView = tovik::GLView::createWithEAGLView(tovik::TKEAGLView::viewWithFrame(&_host, 320, 480, 1));
        tovik::Director::getInstance()->setOpenGLView(_glView);
        Localizer::getInstance()->setCurrentLanguage(LanguageType::ENGLISH);
    }
    void TearDown() override {
        tovik::Director* director = tovik::Director::getInstance();
        director->end();
        director->mainLoop();  // purges the director (and the file utilities) while the context exists
        // Releases the objects autoreleased during the test before the director caller and clock
        // go away.
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        tovik::TKDirectorCaller::destroy();
        tovik::Clock::setCurrent(nullptr);
        Localizer::getInstance()->setCurrentLanguage(LanguageType::ENGLISH);
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    // The platform and frame must be set before init, because init reads both when it runs.
    void initWithFrame(TargetPlatform platform, float width, float height) {
        _application.platform = platform;
        _glView->setFrameSize(width, height);
        ScreenSetting::init(_glView);
    }
    // The search paths as the engine keeps them: relative to the resource root, which it adds
    // last as "".
    static std::vector<std::string> searchPaths() { return tovik::FileUtils::getInstance()->getSearchPaths(); }
    static float contentScale() { return tovik::Director::getInstance()->getContentScaleFactor(); }

    // Each test gets a fresh scratch tree; SetUp points the resource and home directories into it.
    tovik::testing::ScratchDirectory _scratch;
    tovik::VirtualClock _clock;
    // Its init must succeed before a view can be created on it, so SetUp asserts on it.
    tovik::EGLSurfacelessHost _host;
    game_testing::TestApplication _application;
    // Owned by the director once set as its OpenGL view; kept here to resize the frame and read
    // its policy.
    tovik::GLView* _glView = nullptr;
};

// The design width is 640 for phones (768 for tablets), and the height follows the frame's ratio:
// 750x1334 gives 640 * 1334 / 750 = 1138.3467. Android short screens instead fix the height at
// 960: 1200x1600 gives 960 * 1200 / 1600 = 720 wide. The expected directory and scale depend on
// the frame width, so 639 still gets 320x480 at 0.5 while 640 gets 640x960 at 1.0.
TEST_F(ScreenSettingTest, EachScreenGetsItsDesignSizeResourcesAndScale) {
    constexpr auto kAndroid = static_cast<TargetPlatform>(3);
    const struct {
        const char* screen;
        TargetPlatform platform;
        Size frame;
        Size design;
        const char* directory;
        float scale;
    } cases[] = {
        {"3.5-inch phone", TargetPlatform::PHONE, {640, 960}, {640, 960}, "640x960", 1.0f},
        {"4-inch phone", TargetPlatform::PHONE, {640, 1136}, {640, 1136}, "640x960", 1.0f},
        {"4.7-inch phone", TargetPlatform::PHONE, {750, 1334}, {640, 1138.3467f}, "750x1334", 1.5f},
        {"5.5-inch phone", TargetPlatform::PHONE, {1242, 2208}, {640, 1137.7778f}, "1536x2048", 2.0f},
        {"old phone", TargetPlatform::PHONE, {320, 480}, {640, 960}, "320x480", 0.5f},
        // Phones keep their own shape, even outside the usual ratios.
        {"square phone", TargetPlatform::PHONE, {800, 800}, {640, 640}, "750x1334", 1.5f},
        {"long phone", TargetPlatform::PHONE, {1125, 2436}, {640, 1385.8133f}, "750x1334", 1.5f},
        {"639 wide", TargetPlatform::PHONE, {639, 1136}, {640, 1137.7778f}, "320x480", 0.5f},
        {"tablet", TargetPlatform::TABLET, {768, 1024}, {768, 1024}, "640x960", 1.0f},
        {"retina tablet", TargetPlatform::TABLET, {1536, 2048}, {768, 1024}, "1536x2048", 2.0f},
        {"tablet 1535 wide", TargetPlatform::TABLET, {1535, 2048}, {768, 1024}, "1536x2048", 2.0f},
        // Android: a short screen widens the design, a long one heightens it.
        {"android short", kAndroid, {1200, 1600}, {720, 960}, "1536x2048", 2.0f},
        {"android long", kAndroid, {720, 1280}, {640, 1137.7778f}, "640x960", 1.0f},
        {"android small", kAndroid, {480, 800}, {640, 1066.6667f}, "320x480", 0.5f},
    };
    // Every case calls init again on the same view, so each row also checks that a new init
    // replaces what the last one chose.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        initWithFrame(c.platform, c.frame.width, c.frame.height);
        EXPECT_FLOAT_EQ(ScreenSetting::designSize().width, c.design.width);
        // The height is compared within a tolerance because it comes from a division, for example
        // 640 * 2208 / 1242.
        EXPECT_NEAR(ScreenSetting::designSize().height, c.design.height, 1e-3);
        const Size visible = ScreenSetting::visibleSize();
        // With the Fit policy the visible area equals the design size in every row.
        EXPECT_FLOAT_EQ(visible.width, ScreenSetting::designSize().width);
        EXPECT_FLOAT_EQ(visible.height, ScreenSetting::designSize().height);
        EXPECT_EQ(_glView->getResolutionPolicy(), ResolutionPolicy::Fit);
        EXPECT_FLOAT_EQ(contentScale(), c.scale);
        const std::string directory = c.directory;
        // With English current the list is the density directory's English subdirectory, then the
        // density directory, then the root as "".
        EXPECT_EQ(searchPaths(), (std::vector<std::string>{directory + "/en/", directory + "/", ""}));
    }
}

TEST_F(ScreenSettingTest, SearchPathsHoldTheLanguageThenEnglishOnlyWhenTheLanguageIsAnother) {
    Localizer::getInstance()->setCurrentLanguage(LanguageType::JAPANESE);
    initWithFrame(TargetPlatform::PHONE, 750, 1334);
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"750x1334/ja/", "750x1334/en/", "750x1334/", ""}));

    // A file is found in the language's directory, then English's, then the directory, then the root.
    const std::string languageSheet = _scratch.write("Resources/750x1334/ja/lang.plist", "ja");
    const std::string englishOnly = _scratch.write("Resources/750x1334/en/only-en.png", "en");
    // The same name in both places checks that the language directory is searched before the
    // density directory.
    _scratch.write("Resources/750x1334/ja/sheet.plist", "-");  // shadows the directory's copy
    _scratch.write("Resources/750x1334/sheet.plist", "-");
    const std::string inDirectory = _scratch.write("Resources/750x1334/UI.plist", "ui");
    const std::string atRoot = _scratch.write("Resources/fonts/manteka.ttf", "ttf");
    // Not on the path, so the 750x1334 copy of UI.plist must be the one found.
    _scratch.write("Resources/640x960/UI.plist", "other density");
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    EXPECT_EQ(files->fullPathForFilename("lang.plist"), languageSheet);
    EXPECT_EQ(files->fullPathForFilename("only-en.png"), englishOnly);
    EXPECT_EQ(files->fullPathForFilename("sheet.plist"), _scratch / "Resources/750x1334/ja/sheet.plist");
    EXPECT_EQ(files->fullPathForFilename("UI.plist"), inDirectory);
    EXPECT_EQ(files->fullPathForFilename("fonts/manteka.ttf"), atRoot);

    // Selecting again replaces the whole list.
    Localizer::getInstance()->setCurrentLanguage(LanguageType::ENGLISH);
    // With English current again, English appears once, not twice as language and fallback.
    initWithFrame(TargetPlatform::TABLET, 768, 1024);
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"640x960/en/", "640x960/", ""}));
}

TEST_F(ScreenSettingTest, AnUnknownDeviceKeepsTheScaleAndSearchesOnlyTheRoot) {
    initWithFrame(TargetPlatform::PHONE, 320, 480);
    ASSERT_FLOAT_EQ(contentScale(), 0.5f);
    // A device class outside the table: the design size is still computed, but no directory row is
    // chosen.
    initWithFrame(static_cast<TargetPlatform>(7), 900, 1200);
    EXPECT_FLOAT_EQ(contentScale(), 0.5f) << "no row chosen: the scale stays";
    // With no row chosen, only the root remains on the path.
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{""}));
    // The design size is the phone width at the clamped ratio (1200 / 900 is below 1.5).
    EXPECT_FLOAT_EQ(ScreenSetting::designSize().width, 640);
    EXPECT_FLOAT_EQ(ScreenSetting::designSize().height, 960);
}

// A zero frame, a null view and a negative height each leave the earlier init's design size, scale
// and search paths in place.
TEST_F(ScreenSettingTest, AViewWithoutAnAreaChangesNothing) {
    initWithFrame(TargetPlatform::TABLET, 1536, 2048);
    const Size before = ScreenSetting::designSize();
    const std::vector<std::string> pathsBefore = searchPaths();

    initWithFrame(TargetPlatform::PHONE, 0, 0);
    ScreenSetting::init(nullptr);
    _glView->setFrameSize(640, -960);
    ScreenSetting::init(_glView);

    EXPECT_FLOAT_EQ(ScreenSetting::designSize().width, before.width);
    EXPECT_FLOAT_EQ(ScreenSetting::designSize().height, before.height);
    // This is the retina tablet's 2.0 from the first init.
    EXPECT_FLOAT_EQ(contentScale(), 2.0f);
    EXPECT_EQ(searchPaths(), pathsBefore);
}

}  // namespace
