// Pictures of a whole round as the player sees it, drawn by the director at 640 x 960: the title
// screen in each theme, the scroll-in, a held spring, a jump in the air, the pause menu and the
// result panel with a new best and a medal; and the title screen as the executable draws it in
// English and in Japanese.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RoundGolden.h"
#include "platform/ScratchDirectory.h"
#include "round/RoundTestSupport.h"
#include "scene/GameOver.h"
#include "scene/Home.h"
#include "scene/Objects/Player.h"
#include "scene/utils/GameRandom.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/platform/Image.h"
#include "fixtures/GameProcess.h"

namespace {

using round_testing::RoundTest;

constexpr int kTolerance = 3;

class RoundPictureTest : public RoundTest {
protected:
    ::testing::AssertionResult looksLike(const std::string& name) {
        tovik::testing::GLTestContext& gl = _shared->context;
        gl.renderFrame();
        const int width = round_testing::kWidth;
        const int height = round_testing::kHeight;
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const tovik::Color4B c = gl.pixel(x, height - 1 - row);
                uint8_t* p = &rgba[static_cast<size_t>((row * width + x) * 4)];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = 255;
            }
        }
        return round_testing::matchesGolden(rgba, width, height, name, kTolerance);
    }

    // A scene of the theme on its title screen, with the world's randomness fixed.
    MainScene* titleScreen(int theme, unsigned seed) {
        round_testing::chooseTheme(theme);
        GameRandom::seed(seed);
        MainScene* scene = start(MainScene::create());
        frames(30);
        return scene;
    }
};

TEST_F(RoundPictureTest, TitleScreenInEachTheme) {
    for (int theme = 0; theme < 3; ++theme) {
        titleScreen(theme, 1);
        EXPECT_TRUE(looksLike("title-theme" + std::to_string(theme)));
    }
}

TEST_F(RoundPictureTest, ScrollInHeldSpringJumpAndPause) {
    MainScene* scene = titleScreen(0, 2);
    round_testing::playButton(scene->getTitleLayer())->activate();
    frames(16);
    ASSERT_EQ(scene->getState(), MainScene::ScrollIn);
    EXPECT_TRUE(looksLike("scroll-in"));

    for (int i = 0; i < 60 && scene->getState() != MainScene::Playing; ++i) frames(1);
    frames(20);
    ASSERT_EQ(scene->getPlayer()->getState(), Player::Ready);
    scene->onTouchBegan(nullptr, nullptr);
    frames(24);
    EXPECT_TRUE(looksLike("held-spring"));

    scene->onTouchEnded(nullptr, nullptr);
    frames(14);
    ASSERT_EQ(scene->getPlayer()->getState(), Player::Jumping);
    EXPECT_TRUE(looksLike("jump-in-air"));

    tovik::EventKeyboard back(static_cast<tovik::EventKeyboard::KeyCode>(6), false);
    tovik::Director::getInstance()->getEventDispatcher()->dispatchEvent(&back);
    frames(2);
    ASSERT_EQ(scene->getState(), MainScene::Paused);
    EXPECT_TRUE(looksLike("pause-menu"));
}

TEST_F(RoundPictureTest, ResultPanelWithANewBestAndPlatinum) {
    // Nothing else in this program stores a best score: 42 is the best the panel shows.
    Settings::getInstance()->updateScore(42);
    ASSERT_EQ(Settings::getInstance()->getScore(), 42);
    MainScene* scene = titleScreen(2, 3);
    scene->startGame();
    frames(60);
    // The panel as the end of a round lays it: the score display has faded out under it. It is
    // made directly, so that a repeated run (with 42 already stored) draws the same picture.
    scene->getScoreBackground()->setOpacity(0);
    scene->getScoreLabel()->setOpacity(0);
    scene->addChild(GameOver::create(42, true, 4), 12);
    frames(50);
    EXPECT_TRUE(looksLike("result-new-best-platinum"));
}

// The executable's own launch: the 0.4 s fade from black ends on the title screen.
class LaunchPictureTest : public GameProcessTest {
protected:
    int run(const std::string& arguments) {
        const std::string command =
            kWithoutExitLeakCheck + std::string(TOVIK_BUILD_DIR) + "/vantrel --headless --home " + (_dir.path() + "/home") + " " + arguments +
            " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    tovik::testing::ScratchDirectory _dir;
};

TEST_F(LaunchPictureTest, TitleScreenInEnglishAndJapanese) {
    for (const char* language : {"en", "ja"}) {
        std::filesystem::remove_all(_dir.path() + "/home");
        const std::string shot = _dir.path() + "/" + language + ".png";
        ASSERT_EQ(run(std::string("--frames 45 --lang ") + language + " --screenshot " + shot), 0);
        EXPECT_TRUE(round_testing::fileMatchesGolden(shot, std::string("launch-title-") + language, kTolerance));
    }
}

// The sum of the RGB channels of a screenshot's pixel (x, y from the top left); -1 when unread.
int brightnessAt(const std::string& path, int x, int y) {
    auto* image = new tovik::Image();
    int sum = -1;
    if (image->initWithImageFile(path) && x < image->getWidth() && y < image->getHeight()) {
        const int channels = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * channels;
        sum = p[0] + p[1] + p[2];
    }
    image->release();
    return sum;
}

// While the launch is held the window shows the launch image; the hold still lasts its 3.5 s of
// virtual time, and the first frame after it is the game's own, fading in from black.
TEST_F(LaunchPictureTest, TheLaunchImageIsShownWhileTheLaunchIsHeld) {
    const std::string held = _dir.path() + "/held.png";
    const std::string first = _dir.path() + "/first.png";
    ASSERT_EQ(run("--frames 1 --screenshot launch:" + held + " --screenshot 1:" + first), 0);
    EXPECT_TRUE(round_testing::fileMatchesGolden(held, "launch-image", kTolerance));
    std::ifstream log(_dir.path() + "/home/caches/services.log");
    std::string line;
    bool heldLine = false;
    while (std::getline(log, line)) heldLine = heldLine || line == "shell launchHeld 3.500000";
    EXPECT_TRUE(heldLine) << "the hold's length";
    // The sky above the logo: bright in the launch image, black as the game's fade begins.
    EXPECT_GT(brightnessAt(held, 375, 100), 400);
    EXPECT_LT(brightnessAt(first, 375, 100), 100);
}

}  // namespace
