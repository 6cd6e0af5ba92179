// The window's focus through the shell's life cycle, over a round played with touches on the GL
// view: losing the focus mid-jump pauses the round, getting it back leaves the round paused and
// frozen, and a tap on resume carries the jump on.

#include <gtest/gtest.h>

#include <vector>

#include "AppController.h"
#include "WindowLifecycle.h"
#include "RoundTestSupport.h"
#include "scene/Objects/Column.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Terrain.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/director/Director.h"

namespace {

using round_testing::RoundTest;
using tovik::PlatformTouch;
using tovik::EventTouch;
using tovik::WindowEvent;

class FocusLossTest : public RoundTest {
protected:
    // A finger down and up at (x, y) in design points (y up), through the view as the window's
    // touches go; `framesHeld` frames pass in between.
    void tap(float x, float y, int framesHeld = 0) {
        static intptr_t s_finger = 500;
        const PlatformTouch touch{++s_finger, x, round_testing::kHeight - y};
        _shared->context.view()->handleTouches(EventTouch::EventCode::BEGAN, {touch});
        frames(framesHeld);
        _shared->context.view()->handleTouches(EventTouch::EventCode::ENDED, {touch});
    }

    // The title screen's play button tapped, then the scroll-in run until the character stands ready.
    MainScene* playing() {
        MainScene* scene = start(MainScene::create());
        frames(30);  // past the launch fade of the title
        tovik::MenuItem* play = round_testing::playButton(scene->getTitleLayer());
        const tovik::Vec2 at = play->getParent()->convertToWorldSpace(play->getPosition());
        tap(at.x, at.y);
        for (int i = 0; i < 90 && scene->getState() != MainScene::Playing; ++i) frames(1);
        frames(20);  // the spring settles
        return scene;
    }
};

TEST_F(FocusLossTest, FocusLostMidJumpPausesTheRoundAndItStaysPausedUntilResumeIsTapped) {
    AppController controller;
    WindowLifecycle lifecycle(controller.windowLifecycleHandlers());
    auto* director = static_cast<tovik::DisplayLinkDirector*>(tovik::Director::getInstance());

    MainScene* scene = playing();
    ASSERT_EQ(scene->getState(), MainScene::Playing);
    Player* player = scene->getPlayer();
    ASSERT_EQ(player->getState(), Player::Ready);
    tap(320, 480, 12);  // a short press: the spring lets go
    frames(6);
    ASSERT_EQ(player->getState(), Player::Jumping);

    lifecycle.handle(WindowEvent::FocusLost);
    EXPECT_TRUE(lifecycle.isInBackground());
    EXPECT_TRUE(director->isAnimationStopped());
    EXPECT_EQ(scene->getState(), MainScene::Paused);

    lifecycle.handle(WindowEvent::FocusGained);
    EXPECT_FALSE(lifecycle.isInBackground());
    EXPECT_FALSE(director->isAnimationStopped()) << "the display link runs again";
    const tovik::Vec2 frozenAt = player->getPosition();
    const float firstColumn = scene->getTerrain()->getColumns().at(0)->getPositionX();
    frames(30);
    EXPECT_EQ(scene->getState(), MainScene::Paused);
    EXPECT_EQ(player->getPosition(), frozenAt) << "the character hangs where the jump was";
    EXPECT_EQ(scene->getTerrain()->getColumns().at(0)->getPositionX(), firstColumn) << "nothing scrolls";
    tovik::Node* overlay = scene->getChildByTag(MainScene::kPauseOverlayTag);
    ASSERT_NE(overlay, nullptr) << "the pause layer";
    EXPECT_TRUE(overlay->isVisible());
    tovik::MenuItemLabel* resume = scene->getResumeItem();
    ASSERT_TRUE(resume->isVisible());
    EXPECT_TRUE(scene->getHomeItem()->isVisible());

    // A tap outside the pause menu's buttons leaves it paused; one on resume carries on.
    tap(320, 60);
    frames(2);
    EXPECT_EQ(scene->getState(), MainScene::Paused);
    const tovik::Vec2 resumeAt = resume->getParent()->convertToWorldSpace(resume->getPosition());
    tap(resumeAt.x, resumeAt.y);
    EXPECT_EQ(scene->getState(), MainScene::Playing);
    EXPECT_EQ(scene->getChildByTag(MainScene::kPauseOverlayTag), nullptr);
    frames(2);
    EXPECT_NE(player->getPosition(), frozenAt) << "the jump goes on";
    EXPECT_EQ(player->getState(), Player::Jumping);
}

}  // namespace
