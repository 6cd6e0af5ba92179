// The game's button under real touches: the event dispatcher delivers them to a menu in the
// running scene, frames advance its scale animation, and the sprite frame comes from the cache.
#include <string>
#include <vector>

#include "GameDrawTest.h"
#include "tovik/2d/ActionManager.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Touch.h"
#include "tovik/base/Value.h"
#include "tovik/MenuItemSpriteFrame.h"

namespace {

using game_testing::kFrameSize;
using tovik::Value;
using tovik::ValueMap;

// The frame name shared by the sheet dictionary and create; create with a name absent from the
// cache returns null.
const char* const kFrameName = "btn_test.png";

class MenuItemSpriteFrameTest : public game_testing::GameDrawTest<MenuItemSpriteFrameTest> {
protected:
    void SetUp() override {
        GameDrawTest::SetUp();
        // A 16 x 16 frame of a sheet, as the game's sheets name their buttons.
        ValueMap frame{{"frame", Value("{{0,0},{16,16}}")},
                       {"offset", Value("{0,0}")},
                       {"rotated", Value(false)},
                       {"sourceColorRect", Value("{{0,0},{16,16}}")},
                       {"sourceSize", Value("{16,16}")}};
        // A format 2 sheet dictionary whose frames map holds only this frame; adding it with a
        // solid 16 x 16 texture puts the frame in the cache before create looks it up.
        ValueMap sheet{{"frames", Value(ValueMap{{kFrameName, Value(frame)}})},
                       {"metadata", Value(ValueMap{{"format", Value(2)}})}};
        tovik::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(
            sheet, solidTexture("button", tovik::Color4B(250, 200, 20, 255), 16, 16));

        // The callback records the scale at the moment it runs, so a test can prove the grow
        // animation was undone before activation.
        item = MenuItemSpriteFrame::create(kFrameName, [this](tovik::Ref*) {
            ++activations;
            scaleInCallback = item->getScale();
        });
        ASSERT_NE(item, nullptr);
        item->setPosition(32, 32);
        item->setScale(2);  // 32 x 32 on the screen, from 16 to 48
        // The menu sits at the origin, so the item's position is also its screen position for hit
        // tests.
        tovik::Menu* menu = tovik::Menu::create(item, nullptr);
        menu->setPosition(tovik::Vec2::ZERO);
        scene->addChild(menu);
    }

    void send(tovik::EventTouch::EventCode code, float x, float y) {
        // Tests give y counted from the bottom; subtracting from kFrameSize turns it into the
        // top-down y the touch takes, so press(32, 32) lands on the button's centre.
        touch.setTouchInfo(0, x, kFrameSize - y);
        tovik::EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        tovik::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    void press(float x, float y) { send(tovik::EventTouch::EventCode::BEGAN, x, y); }
    void moveTo(float x, float y) { send(tovik::EventTouch::EventCode::MOVED, x, y); }
    void lift(float x, float y) { send(tovik::EventTouch::EventCode::ENDED, x, y); }

    // Frames of 1/60 s covering `seconds` through the director's action manager; a just-started
    // action spends its first step at progress 0.
    static void advance(float seconds) {
        tovik::ActionManager* actions = tovik::Director::getInstance()->getActionManager();
        actions->update(0);
        // The 0.001 margin keeps float rounding from dropping the last step. For 0.1 s, elapsed
        // runs 0, 1/60, …, 6/60, giving seven steps of 1/60 s, enough for an action of that length
        // to finish.
        for (float elapsed = 0; elapsed < seconds + 0.001f; elapsed += 1 / 60.0f) {
            actions->update(1 / 60.0f);
        }
    }

    MenuItemSpriteFrame* item = nullptr;
    tovik::Touch touch;
    int activations = 0;
    float scaleInCallback = 0;
};

TEST_F(MenuItemSpriteFrameTest, ShowsTwoSpritesOfTheFrame) {
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_NE(item->getNormalImage(), item->getSelectedImage()) << "two sprites, one frame";
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(tovik::Size(16, 16)));
    EXPECT_EQ(MenuItemSpriteFrame::create("no_such_frame.png", nullptr), nullptr);

    drawFrame();
    const tovik::Color4B inside = framePixel(20, 44);
    EXPECT_EQ(inside.r, 250);
    EXPECT_EQ(inside.g, 200);
    EXPECT_EQ(framePixel(12, 12).r, 0) << "the button covers 16 to 48 only";
}

TEST_F(MenuItemSpriteFrameTest, TapGrowsTheButtonThenSnapsBackBeforeTheCallback) {
    press(32, 32);
    advance(0.1f);
    // Pressing runs a scale action to 1.1 times the resting scale: 2 × 1.1 = 2.2.
    EXPECT_FLOAT_EQ(item->getScale(), 2.2f) << "1.1 times its scale";
    lift(32, 32);
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(scaleInCallback, 2.0f) << "back at once, before the callback runs";
    // Releasing stops the scale action by its tag, so no later frame can move the scale away from
    // 2.
    EXPECT_EQ(item->getActionByTag(MenuItemSpriteFrame::MenuItemSpriteFrameScaleActionTag), nullptr);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
}

// Sliding off starts a shrink toward the resting scale, and sliding back on grows toward 2.2 from
// the resting scale, so stacked presses never compound. Lifting off the button activates nothing.
TEST_F(MenuItemSpriteFrameTest, SlidingOffShrinksBackAndRepeatedPressesNeverCompound) {
    press(32, 32);
    advance(0.1f);
    moveTo(2, 2);  // off the button
    advance(0.04f);
    const float shrinking = item->getScale();
    EXPECT_LT(shrinking, 2.2f);
    EXPECT_GT(shrinking, 2.0f);

    moveTo(32, 32);  // back on during the shrink
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.2f) << "from the scale of the first press, not the intermediate one";

    moveTo(2, 2);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    lift(2, 2);
    EXPECT_EQ(activations, 0);
}

// A disabled item starts no scale action when selected, ignores activate, and ignores a full press
// and lift through the dispatcher, keeping its scale at 2.
TEST_F(MenuItemSpriteFrameTest, DisabledButtonIgnoresPresses) {
    item->setEnabled(false);
    item->selected();
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
    item->activate();
    EXPECT_EQ(activations, 0);
    press(32, 32);
    lift(32, 32);
    EXPECT_EQ(activations, 0);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
}

}  // namespace
