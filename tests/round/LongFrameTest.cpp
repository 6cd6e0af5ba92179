// Frames of any length: a process stopped in a window and continued (a laptop lid, a debugger, a
// slow disk) hands the director one frame of the whole stop. The game lives through it on every
// screen, and a round in play keeps its rules: the long frame plays as the same time would in
// frames, so a column still stops the character and a landing still lands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "RoundTestSupport.h"
#include "scene/Objects/Background.h"
#include "scene/Objects/Column.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Spring.h"
#include "scene/Objects/Terrain.h"
#include "scene/utils/GameRandom.h"

namespace {

using round_testing::RoundTest;

enum class Moment { Title, ScrollIn, HeldSpring, InTheAir, Falling, GameOver, PauseMenu };

const char* name(Moment moment) {
    static const char* const names[] = {"title",   "scroll-in", "held spring", "in the air",
                                        "falling", "game over", "pause menu"};
    return names[static_cast<int>(moment)];
}

class LongFrameTest : public RoundTest {
protected:
    // These tests look at the game's state, never at its pixels: the frames are drawn whole but
    // into a framebuffer of one pixel, which makes the hundreds of frames of each case cheap.
    void SetUp() override {
        RoundTest::SetUp();
        if (_shared != nullptr) _shared->context.drawIntoOnePixel(true);
    }
    void TearDown() override {
        RoundTest::TearDown();
        if (_shared != nullptr) _shared->context.drawIntoOnePixel(false);
    }

    // Holds the spring for `held` frames and lets go: the character is in the air.
    void jump(MainScene* scene, int held) {
        scene->onTouchBegan(nullptr, nullptr);
        frames(held);
        scene->onTouchEnded(nullptr, nullptr);
        frames(2);
    }

    MainScene* at(Moment moment) {
        switch (moment) {
            case Moment::Title:
                return start(MainScene::create());
            case Moment::ScrollIn: {
                MainScene* scene = start(MainScene::create());
                scene->startGame();
                frames(5);
                return scene;
            }
            case Moment::HeldSpring: {
                MainScene* scene = playing();
                scene->onTouchBegan(nullptr, nullptr);
                frames(5);
                return scene;
            }
            case Moment::InTheAir: {
                MainScene* scene = playing();
                jump(scene, 40);  // the strongest jump: the world scrolls fastest
                return scene;
            }
            case Moment::Falling: {
                MainScene* scene = playing();
                jump(scene, 40);
                scene->getPlayer()->fall();
                frames(1);
                return scene;
            }
            case Moment::GameOver: {
                MainScene* scene = playing();
                scene->getPlayer()->setPositionX(-scene->getPlayer()->getWidth());
                frames(1);
                return scene;
            }
            case Moment::PauseMenu: {
                MainScene* scene = playing();
                jump(scene, 40);
                scene->pause();
                return scene;
            }
        }
        return nullptr;
    }

    // One frame of `seconds` through the director, as a stopped process gets it when it goes on;
    // a length no clock gives (infinity) goes to the scene's update straight.
    void longFrame(MainScene* scene, float seconds) {
        if (std::isinf(seconds)) {
            scene->update(seconds);
            frames(1);
            return;
        }
        _shared->context.clock().advanceMicroseconds(static_cast<int64_t>(static_cast<double>(seconds) * 1e6));
        tovik::Director::getInstance()->drawScene();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// The scenery never runs out at the right edge: each list holds an entry still inside the screen.
void expectSceneryCoversTheScreen(const Background* background, const std::string& where) {
    const float width = ScreenSetting::visibleSize().width;
    ASSERT_FALSE(background->getTrees().empty()) << where;
    ASSERT_FALSE(background->getWater().empty()) << where;
    ASSERT_FALSE(background->getClouds().empty()) << where;
    EXPECT_GE(background->getTrees().back()->getPositionX(), 0) << where;
    EXPECT_GE(background->getWater().back()->getPositionX() + background->getWater().back()->getContentSize().width,
              width)
        << where;
}

// A character at rest stands on its spring on the top of a column it overlaps by more than the
// 15 points a landing needs on each side, not in the air beside one.
void expectStandingOnAColumn(MainScene* scene, const std::string& where) {
    Player* player = scene->getPlayer();
    const float x = player->getPositionX();
    const float halfWidth = player->getWidth() / 2;
    const float foot = player->getSpring()->getPositionY();
    bool onColumn = false;
    for (Column* column : scene->getTerrain()->getColumns()) {
        const tovik::Rect box = column->getBox();
        onColumn = onColumn || (x + halfWidth - 15 > box.getMinX() && x - halfWidth + 15 < box.getMaxX() &&
                                foot == box.getMaxY());
    }
    EXPECT_TRUE(onColumn) << where << ": the spring's foot at (" << x << ", " << foot << ")";
    EXPECT_LE(player->getSpring()->getScaleBody(), 1.1f) << where << ": the spring grew past its length";
}

TEST_F(LongFrameTest, EveryScreenLivesThroughAFrameOfAnyLength) {
    const float lengths[] = {0.5f, 2.5f, 4, 8, 60, 1e6f, std::numeric_limits<float>::infinity()};
    const Moment moments[] = {Moment::Title,   Moment::ScrollIn, Moment::HeldSpring, Moment::InTheAir,
                              Moment::Falling, Moment::GameOver, Moment::PauseMenu};
    for (Moment moment : moments) {
        for (float seconds : lengths) {
            const std::string where = std::string(name(moment)) + ", a frame of " + std::to_string(seconds) + " s";
            GameRandom::seed(7);  // the same world at every length
            MainScene* scene = at(moment);
            ASSERT_NE(scene, nullptr);
            const MainScene::State before = scene->getState();
            const float pausedY = scene->getPlayer()->getPositionY();
            longFrame(scene, seconds);
            frames(90);  // and the frames after it, where an emptied list would be read
            ASSERT_EQ(running(), scene) << where;
            expectSceneryCoversTheScreen(scene->getTerrain()->getBackground(), where);
            Player* player = scene->getPlayer();
            EXPECT_TRUE(std::isfinite(player->getPositionY())) << where;
            switch (moment) {
                case Moment::Title:
                case Moment::PauseMenu:
                    // Nothing of these screens runs on the frame's time.
                    EXPECT_EQ(scene->getState(), before) << where;
                    if (moment == Moment::PauseMenu) {
                        EXPECT_EQ(player->getPositionY(), pausedY) << where;
                    }
                    break;
                case Moment::ScrollIn:
                    // The scroll-in goes on at its 4 points a frame and ends in play.
                    EXPECT_EQ(scene->getState(), MainScene::Playing) << where;
                    EXPECT_EQ(player->getPositionX(), 200) << where;
                    expectStandingOnAColumn(scene, where);
                    break;
                case Moment::HeldSpring:
                    EXPECT_EQ(scene->getState(), MainScene::Playing) << where;
                    EXPECT_EQ(player->getState(), Player::Ready) << where;
                    EXPECT_EQ(player->getSpring()->getScaleBody(), 0) << where << ": fully compressed";
                    expectStandingOnAColumn(scene, where);
                    break;
                case Moment::InTheAir:
                    // The jump ran its course: it landed on a column or fell and ended the round.
                    if (scene->getState() == MainScene::Playing) {
                        EXPECT_EQ(player->getState(), Player::Ready) << where;
                        expectStandingOnAColumn(scene, where);
                    } else {
                        EXPECT_EQ(scene->getState(), MainScene::Over) << where;
                    }
                    break;
                case Moment::Falling:
                case Moment::GameOver:
                    EXPECT_EQ(scene->getState(), MainScene::Over) << where;
                    EXPECT_TRUE(scene->isGameOverShown()) << where;
                    break;
            }
            tovik::Director::getInstance()->replaceScene(tovik::Scene::create());
            frames(1);
        }
    }
}

// A tall column just ahead: however long the frame, the character hits its side and falls in
// front of it; the column doesn't jump past the character between two tests.
TEST_F(LongFrameTest, AColumnStopsTheCharacterInALongFrame) {
    for (float seconds : {0.5f, 4.0f, 60.0f}) {
        MainScene* scene = playing();
        Player* player = scene->getPlayer();
        Column* wall = scene->getTerrain()->getColumns().at(1);
        const float right = player->getPositionX() + player->getWidth() / 2;
        wall->setPositionX(right + 30);
        wall->setContentSize(tovik::Size(wall->getContentSize().width, 2000));
        jump(scene, 40);
        ASSERT_EQ(player->getState(), Player::Jumping) << seconds;
        longFrame(scene, seconds);
        EXPECT_EQ(player->getState(), Player::Falling) << seconds;
        // Stopped in the band of 5 to 15 points inside the character's right edge.
        EXPECT_GT(wall->getPositionX(), right - 15) << seconds;
        EXPECT_LT(wall->getPositionX(), right - 5) << seconds;
        EXPECT_EQ(scene->getScore(), 0) << seconds;
        frames(60);
        EXPECT_EQ(scene->getState(), MainScene::Over) << seconds;
    }
}

// The same round twice, once in frames and once with the jump in one long frame: the character
// lands on the same column for the same points.
TEST_F(LongFrameTest, ALongFrameLandsWhereTheFramesLand) {
    for (int held : {1, 20, 40}) {
        int scores[2] = {0, 0};
        float columnTops[2] = {0, 0};
        for (int run = 0; run < 2; ++run) {
            GameRandom::seed(11);
            MainScene* scene = playing();
            jump(scene, held);
            if (run == 0) {
                frames(240);
            } else {
                longFrame(scene, 4);
                frames(1);
            }
            ASSERT_EQ(scene->getState(), MainScene::Playing) << "held " << held << ", run " << run;
            ASSERT_EQ(scene->getPlayer()->getState(), Player::Ready) << "held " << held << ", run " << run;
            expectStandingOnAColumn(scene, "held " + std::to_string(held));
            scores[run] = scene->getScore();
            columnTops[run] = scene->getPlayer()->getSpring()->getPositionY();
        }
        // In this world the tap lands back on its column, the longer holds land ahead (the
        // longest over two columns), so the world scrolled under both runs.
        if (held > 1) {
            EXPECT_GT(scores[0], 0) << "held " << held;
        }
        EXPECT_EQ(scores[1], scores[0]) << "held " << held;
        EXPECT_EQ(columnTops[1], columnTops[0]) << "held " << held;
    }
}

}  // namespace
