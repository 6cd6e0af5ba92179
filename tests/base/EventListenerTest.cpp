/*
 * Checks the listener kinds made through their create() factories. Each reports its type and
 * listener id and starts paused, unregistered, enabled and without a node. checkAvailable turns
 * true only once the callbacks that kind needs are set. clone gives a separate listener that keeps
 * the callbacks and the swallow flag but starts fresh again. The tests never release the listeners
 * they create; the fixture destroys the PoolManager instance after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/base/EventCustom.h"
#include "tovik/base/EventListenerAcceleration.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/PoolManager.h"

namespace tovik {
namespace {

class EventListenerTest : public ::testing::Test {
protected:
    // Runs after every test of the fixture, even one stopped by a failed ASSERT, so the next test
    // does not see this one's PoolManager instance.
    void TearDown() override { PoolManager::destroyInstance(); }
};

TEST_F(EventListenerTest, KindsCarryTheirTypeAndListenerId) {
    // One row per kind: the listener, the type it must report, and the expected id; for the custom
    // kind the id is the event name given to create.
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        std::string id;
    };
    const std::vector<Case> cases = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE, "__tk_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE, "__tk_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__tk_keyboard"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__tk_acceleration"},
        {EventListenerCustom::create("ApplicationDidEnterBackgroundNotification", [](EventCustom*) {}),
         EventListener::Type::CUSTOM, "ApplicationDidEnterBackgroundNotification"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.listener, nullptr) << c.id;
        EXPECT_EQ(c.listener->getType(), c.type) << c.id;
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // Fresh listeners are paused, unregistered and enabled, with no node.
        EXPECT_TRUE(c.listener->isPaused()) << c.id;
        EXPECT_FALSE(c.listener->isRegistered()) << c.id;
        EXPECT_TRUE(c.listener->isEnabled()) << c.id;
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr) << c.id;
    }
    // The mouse, focus and controller kinds are checked only through their static ids; no instance
    // of them is made here.
    EXPECT_EQ(EventListenerMouse::LISTENER_ID, "__tk_mouse");
    EXPECT_EQ(EventListenerFocus::LISTENER_ID, "__tk_focus_event");
    EXPECT_EQ(EventListenerController::LISTENER_ID, "__tk_controller");
}

TEST_F(EventListenerTest, AvailabilityFollowsTheCallbacksEachKindNeeds) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    oneByOne->onTouchEnded = [](Touch*, Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable());  // began decides the claims; without it, nothing
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    // With no callbacks an all-at-once listener is unavailable; onTouchesEnded alone is enough,
    // unlike the one-by-one kind, which needs onTouchBegan.
    EXPECT_FALSE(allAtOnce->checkAvailable());
    allAtOnce->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    // Acceleration is available even with a null callback, while a custom listener needs a
    // non-null one.
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());
    EXPECT_FALSE(EventListenerCustom::create("x", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("x", [](EventCustom*) {})->checkAvailable());
}

TEST_F(EventListenerTest, ClonesAreFreshCopiesWithTheSameCallbacks) {
    int began = 0;
    auto* original = EventListenerTouchOneByOne::create();
    // Captures began by reference, so a call through the copy's callback that raises it to 1 shows
    // the copy holds the same callback.
    original->onTouchBegan = [&](Touch*, Event*) { return ++began > 0; };
    original->setSwallowTouches(true);
    // The copy keeps the swallow flag but comes back enabled, paused and unregistered, so the
    // enabled state is not copied.
    original->setEnabled(false);

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->isPaused());
    EXPECT_FALSE(copy->isRegistered());
    copy->onTouchBegan(nullptr, nullptr);
    EXPECT_EQ(began, 1);

    std::string received;
    auto* custom = EventListenerCustom::create("game_over", [&](EventCustom* e) { received = e->getEventName(); });
    // The custom clone keeps the event name as its id and a set callback, so checkAvailable is
    // true.
    EventListenerCustom* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(customCopy->getListenerID(), "game_over");
    EXPECT_TRUE(customCopy->checkAvailable());
}

}  // namespace
}  // namespace tovik
