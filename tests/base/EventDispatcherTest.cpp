/*
 * Checks EventDispatcher on its own, with no director or running scene. SetUp makes an enabled
 * dispatcher and four nodes outside any scene, and helpers build custom and touch listeners whose
 * callbacks append tags to the shared log, so each test states the delivery order it expects as a
 * log. Scene-graph listeners stay paused until addRunning or the test resumes their node. To see
 * when a listener is freed, tests drain the autorelease pool so the dispatcher is the only owner,
 * then watch the use_count of a shared_ptr captured by the listener's lambda. TearDown releases
 * the dispatcher and the nodes and destroys the pool manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tovik/2d/Node.h"
#include "tovik/base/EventAcceleration.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventFocus.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/base/EventListenerAcceleration.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Touch.h"

namespace tovik {
namespace {

using Log = std::vector<std::string>;

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Owned by the fixture and released in TearDown; a test that releases it early must leave
        // a new one in its place.
        dispatcher = new EventDispatcher();
        // Enabled so dispatches are delivered; a disabled dispatcher delivers nothing, as the
        // first test shows.
        dispatcher->setEnabled(true);
        for (Node*& node : nodes) {
            // Fresh nodes with one reference each, released in TearDown; none of them is put in a
            // scene.
            node = new Node();
        }
    }
    void TearDown() override {
        dispatcher->release();
        for (Node* node : nodes) {
            node->release();
        }
        // Drops the pool manager at the end of each test, so the next test starts from a new one.
        PoolManager::destroyInstance();
    }

    // Nodes outside any running scene: their listeners stay paused until a test resumes them,
    // and with no running scene the scene-graph lists keep their order of registration.
    Node* fakeNode(int i) { return nodes[i]; }

    // A custom listener that logs its tag; `alive` tells whether the listener still exists.
    EventListenerCustom* custom(const std::string& eventName, const std::string& tag,
                                std::shared_ptr<int> alive = nullptr) {
        // alive is captured only for counting: while the listener and its lambda exist, the
        // lambda's copy adds one to alive.use_count().
        return EventListenerCustom::create(eventName, [this, tag, alive](EventCustom*) { log.push_back(tag); });
    }
    // A scene-graph listener of a node whose listeners are resumed, as a running node's are.
    void addRunning(EventListener* listener, Node* node) {
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        // Scene-graph listeners start paused; resuming the node's listeners makes them
        // deliverable.
        dispatcher->resumeEventListenersForTarget(node);
    }

    EventListenerTouchOneByOne* oneByOne(const std::string& tag, bool claims, bool swallows) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        // Claims the touch when claims is true; only a claimed touch gets the moved, ended and
        // cancelled callbacks.
        listener->onTouchBegan = [this, tag, claims](Touch* t, Event*) {
            log.push_back(tag + ".began" + std::to_string(t->getId()));
            return claims;
        };
        listener->onTouchMoved = [this, tag](Touch* t, Event*) {
            log.push_back(tag + ".moved" + std::to_string(t->getId()));
        };
        listener->onTouchEnded = [this, tag](Touch* t, Event*) {
            log.push_back(tag + ".ended" + std::to_string(t->getId()));
        };
        listener->onTouchCancelled = [this, tag](Touch* t, Event*) {
            log.push_back(tag + ".cancelled" + std::to_string(t->getId()));
        };
        return listener;
    }

    // Builds an event on the stack with the given phase and touches and dispatches it; the
    // callbacks have run by the time this returns.
    void sendTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher = nullptr;
    Node* nodes[4] = {};
    Log log;
};

TEST_F(EventDispatcherTest, DisabledDispatcherAndEventsWithoutListenersDeliverNothing) {
    dispatcher->addEventListenerWithFixedPriority(custom("ping", "ping"), 1);
    // While disabled, the registered ping listener is not called.
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(log.empty());

    dispatcher->setEnabled(true);
    // An event whose id has no listeners, a focus event and a null event each deliver nothing and
    // must not fail.
    dispatcher->dispatchCustomEvent("nobody listens");
    Touch touch;
    sendTouches(EventTouch::EventCode::BEGAN, {&touch});
    EventFocus focus(nullptr, nullptr);  // no listener kind exists for focus
    dispatcher->dispatchEvent(&focus);
    dispatcher->dispatchEvent(nullptr);
    EXPECT_TRUE(log.empty());

    // The listener survived the disabled period and is served once the dispatcher is enabled
    // again.
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(log, (Log{"ping"}));
}

TEST_F(EventDispatcherTest, CustomEventsReachOnlyListenersOfExactlyTheirName) {
    void* received = nullptr;
    // Only this listener's name matches the dispatched one exactly.
    auto* exact = EventListenerCustom::create("ApplicationDidEnterBackgroundNotification",
                                              [&](EventCustom* e) { received = e->getUserData(); });
    dispatcher->addEventListenerWithFixedPriority(exact, 1);
    // A name that is only a prefix of the dispatched one does not match.
    dispatcher->addEventListenerWithFixedPriority(custom("ApplicationDidEnterBackground", "prefix"), 1);
    dispatcher->addEventListenerWithFixedPriority(custom("ApplicationWillEnterForegroundNotification", "other"), 1);

    int payload = 0;
    dispatcher->dispatchCustomEvent("ApplicationDidEnterBackgroundNotification", &payload);
    // The user data passed to dispatchCustomEvent reaches the callback unchanged.
    EXPECT_EQ(received, &payload);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, NegativeFixedThenSceneGraphThenNonNegativeFixedInPriorityOrder) {
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed+5"), 5);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed-3"), -3);
    addRunning(custom("e", "graphA"), fakeNode(0));
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed+1"), 1);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed-10"), -10);
    addRunning(custom("e", "graphB"), fakeNode(1));
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed+5-second"), 5);

    // Negative fixed priorities come first in ascending order, then the scene-graph listeners,
    // then the non-negative fixed ones ascending; equal fixed priorities keep their order of
    // registration.
    dispatcher->dispatchCustomEvent("e");
    // With no running scene the scene-graph listeners keep their order of registration.
    EXPECT_EQ(log, (Log{"fixed-10", "fixed-3", "graphA", "graphB", "fixed+1", "fixed+5", "fixed+5-second"}));

    // Order holds after a later addition re-sorts the id.
    log.clear();
    // -1 lands between -3 and the scene-graph listeners.
    dispatcher->addEventListenerWithFixedPriority(custom("e", "fixed-1"), -1);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (Log{"fixed-10", "fixed-3", "fixed-1", "graphA", "graphB", "fixed+1", "fixed+5", "fixed+5-second"}));
}

TEST_F(EventDispatcherTest, RefusedRegistrationsRetainNothing) {
    // It has no onTouchBegan, so a one-by-one listener like this is refused.
    auto* noBegan = EventListenerTouchOneByOne::create();
    noBegan->onTouchEnded = [this](Touch*, Event*) { log.push_back("ended"); };
    auto* fixedZero = custom("e", "zero");
    auto* noNode = custom("e", "no node");
    // Its count before the refused add, to show the refusal took no reference.
    const uint32_t before = noBegan->getReferenceCount();

    dispatcher->addEventListenerWithSceneGraphPriority(noBegan, fakeNode(0));
    dispatcher->addEventListenerWithFixedPriority(fixedZero, 0);  // 0 is the scene graph's
    // A scene-graph listener needs a node.
    dispatcher->addEventListenerWithSceneGraphPriority(noNode, nullptr);
    // A null listener is ignored.
    dispatcher->addEventListenerWithFixedPriority(nullptr, 1);

    EXPECT_EQ(noBegan->getReferenceCount(), before);
    EXPECT_FALSE(noBegan->isRegistered());
    EXPECT_FALSE(fixedZero->isRegistered());
    EXPECT_FALSE(noNode->isRegistered());
    // Resuming the node shows that noBegan is absent, not merely paused.
    dispatcher->resumeEventListenersForTarget(fakeNode(0));
    Touch touch;
    sendTouches(EventTouch::EventCode::BEGAN, {&touch});
    sendTouches(EventTouch::EventCode::ENDED, {&touch});
    dispatcher->dispatchCustomEvent("e");
    // None of the refused listeners is called.
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, StoppingAnEventEndsItsDispatchAfterThatCallback) {
    dispatcher->addEventListenerWithFixedPriority(custom("e", "first"), 1);
    // Stops the event inside its own callback, so the priority-3 listener never runs.
    auto stopper = [this](EventCustom* e) {
        log.push_back("stopper");
        e->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", stopper), 2);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "after"), 3);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (Log{"first", "stopper"}));
}

TEST_F(EventDispatcherTest, PausedAndDisabledListenersAreSkippedWhereverTheyStand) {
    auto* fixed = custom("e", "fixed");
    dispatcher->addEventListenerWithFixedPriority(fixed, -1);
    // Its node's listeners are never resumed, so this listener stays paused.
    dispatcher->addEventListenerWithSceneGraphPriority(custom("e", "notRunning"), fakeNode(0));
    addRunning(custom("e", "running"), fakeNode(1));
    dispatcher->dispatchCustomEvent("e");
    // The paused listener is skipped.
    EXPECT_EQ(log, (Log{"fixed", "running"}));

    log.clear();
    // Now the other way round, with the fixed listener disabled as well: only the resumed node's
    // listener runs.
    dispatcher->pauseEventListenersForTarget(fakeNode(1));
    dispatcher->resumeEventListenersForTarget(fakeNode(0));
    fixed->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (Log{"notRunning"}));
}

TEST_F(EventDispatcherTest, ListenerAddedDuringADispatchIsRetainedAtOnceAndServedFromTheNextDispatch) {
    EventListenerCustom* late = custom("e", "late");
    uint32_t countWhenAdded = 0;
    auto adder = [&](EventCustom*) {
        log.push_back("adder");
        // Adds late only once, on the first call.
        if (countWhenAdded == 0) {
            const uint32_t before = late->getReferenceCount();
            dispatcher->addEventListenerWithFixedPriority(late, 10);
            // The references the add took at once, while the dispatch was still running.
            countWhenAdded = late->getReferenceCount() - before;
        }
    };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", adder), 1);
    dispatcher->dispatchCustomEvent("e");
    // late is not served by the dispatch it was added in.
    EXPECT_EQ(log, (Log{"adder"}));
    EXPECT_EQ(countWhenAdded, 1u);
    EXPECT_TRUE(late->isRegistered());

    log.clear();
    dispatcher->dispatchCustomEvent("e");
    // From the next dispatch on it runs after the adder, by its priority of 10.
    EXPECT_EQ(log, (Log{"adder", "late"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedInsideACallbackIsNotCalledAgainAndIsFreedAfterTheDispatch) {
    auto alive = std::make_shared<int>(0);
    EventListenerCustom* victim = nullptr;
    auto remover = [&](EventCustom*) {
        log.push_back("remover");
        // Removes the later listener while the dispatch is walking the list.
        dispatcher->removeEventListener(victim);
    };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", remover), 1);
    victim = custom("e", "victim", alive);
    dispatcher->addEventListenerWithFixedPriority(victim, 2);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the dispatcher is the only owner now
    // Two owners of the counter: the local and the victim's lambda.
    ASSERT_EQ(alive.use_count(), 2);

    dispatcher->dispatchCustomEvent("e");
    // victim comes after remover in the order, but it is skipped.
    EXPECT_EQ(log, (Log{"remover"}));
    EXPECT_EQ(alive.use_count(), 1);  // purged and released when the dispatch ended

    dispatcher->removeEventListener(nullptr);  // ignored
}

TEST_F(EventDispatcherTest, ListenerRemovingItselfSkipsTheLaterTouchesOfTheSameEvent) {
    auto alive = std::make_shared<int>(0);
    auto* self = EventListenerTouchOneByOne::create();
    // self is captured by value in its own callback, together with the alive counter, so both go
    // when the listener is freed.
    self->onTouchBegan = [this, self, alive](Touch* t, Event*) {
        log.push_back("self.began" + std::to_string(t->getId()));
        dispatcher->removeEventListener(self);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("other", true, false), 2);
    PoolManager::getInstance()->getCurrentPool()->clear();

    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);
    // Touches are served one at a time to every listener: self gets touch 0, removes itself and is
    // skipped for touch 1.
    sendTouches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    EXPECT_EQ(log, (Log{"self.began0", "other.began0", "other.began1"}));
    // self was freed once the dispatch ended.
    EXPECT_EQ(alive.use_count(), 1);
}

TEST_F(EventDispatcherTest, SwallowingListenerKeepsItsTouchesFromLaterListenersInEveryPhase) {
    // Claims and swallows, so top keeps the touch from below in began, moved and ended.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("top", true, true), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("below", true, true), 2);
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    sendTouches(EventTouch::EventCode::BEGAN, {&touch});
    sendTouches(EventTouch::EventCode::MOVED, {&touch});
    sendTouches(EventTouch::EventCode::ENDED, {&touch});
    EXPECT_EQ(log, (Log{"top.began0", "top.moved0", "top.ended0"}));

    // The touch left the claimed list when it ended: a later move reaches nobody.
    log.clear();
    sendTouches(EventTouch::EventCode::MOVED, {&touch});
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, NonSwallowingListenersSeeEveryBeganButOnlyTheTouchesTheyClaimed) {
    auto* left = EventListenerTouchOneByOne::create();
    left->onTouchBegan = [this](Touch* t, Event*) {
        log.push_back("left.began" + std::to_string(t->getId()));
        // Claims only touch 0.
        return t->getId() == 0;
    };
    left->onTouchMoved = [this](Touch* t, Event*) { log.push_back("left.moved" + std::to_string(t->getId())); };
    // left has no ended callback; the phases used below are moved and cancelled.
    left->onTouchCancelled = [this](Touch* t, Event*) { log.push_back("left.cancelled" + std::to_string(t->getId())); };
    auto* right = oneByOne("right", true, false);
    right->onTouchBegan = [this](Touch* t, Event*) {
        log.push_back("right.began" + std::to_string(t->getId()));
        // Claims only touch 1.
        return t->getId() == 1;
    };
    dispatcher->addEventListenerWithFixedPriority(left, 1);
    dispatcher->addEventListenerWithFixedPriority(right, 2);

    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);
    sendTouches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    // Neither listener swallows, so each touch goes to both listeners in turn before the next
    // touch is handled.
    EXPECT_EQ(log, (Log{"left.began0", "right.began0", "left.began1", "right.began1"}));

    log.clear();
    sendTouches(EventTouch::EventCode::MOVED, {&t0, &t1});
    sendTouches(EventTouch::EventCode::CANCELLED, {&t0, &t1});
    // Moved and cancelled go only to the listener that claimed each touch.
    EXPECT_EQ(log, (Log{"left.moved0", "right.moved1", "left.cancelled0", "right.cancelled1"}));
}

TEST_F(EventDispatcherTest, SwallowedTouchesAreMissingFromTheAllAtOnceSet) {
    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    swallower->onTouchBegan = [](Touch* t, Event*) { return t->getId() != 1; };  // claims all but touch 1
    dispatcher->addEventListenerWithFixedPriority(swallower, 1);

    std::vector<std::vector<int>> sets;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        std::vector<int> ids;
        for (Touch* t : touches) {
            ids.push_back(t->getId());
        }
        sets.push_back(ids);
    };
    // The all-at-once listener gets only the touches the one-by-one pass left unswallowed.
    addRunning(all, fakeNode(2));

    Touch t0, t1, t2;
    t0.setTouchInfo(0, 0, 0);
    t1.setTouchInfo(1, 0, 0);
    t2.setTouchInfo(2, 0, 0);
    sendTouches(EventTouch::EventCode::BEGAN, {&t0, &t1, &t2});
    ASSERT_EQ(sets.size(), 1u);
    // Touches 0 and 2 were claimed and swallowed, leaving only touch 1.
    EXPECT_EQ(sets[0], (std::vector<int>{1}));

    // Every touch swallowed: the all-at-once listener is not called at all.
    Touch t3;
    t3.setTouchInfo(3, 0, 0);
    // t0 and t3 are both claimed and swallowed, so the set is empty and the callback is skipped.
    sendTouches(EventTouch::EventCode::BEGAN, {&t0, &t3});
    EXPECT_EQ(sets.size(), 1u);
}

// A touch dispatched from a custom listener that a touch callback triggered (three dispatches
// deep) has its own working set: the outer all-at-once listener still gets the outer touches.
TEST_F(EventDispatcherTest, NestedTouchDispatchKeepsTheOuterTouchSet) {
    Touch outer0, outer1, inner;
    outer0.setTouchInfo(0, 0, 0);
    outer1.setTouchInfo(1, 0, 0);
    inner.setTouchInfo(4, 0, 0);

    auto* first = EventListenerTouchOneByOne::create();
    // Returns false for every touch, so no touch is swallowed; only outer0 triggers the nested
    // dispatch.
    first->onTouchBegan = [&](Touch* t, Event*) {
        if (t == &outer0) {
            dispatcher->dispatchCustomEvent("nest");
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    // The custom listener sends a new began for inner from inside the outer touch dispatch.
    auto nest = [&](EventCustom*) { sendTouches(EventTouch::EventCode::BEGAN, {&inner}); };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("nest", nest), 1);

    std::vector<std::vector<int>> sets;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        std::vector<int> ids;
        for (Touch* t : touches) {
            ids.push_back(t->getId());
        }
        sets.push_back(ids);
    };
    dispatcher->addEventListenerWithFixedPriority(all, 2);

    sendTouches(EventTouch::EventCode::BEGAN, {&outer0, &outer1});
    // The inner dispatch finishes first with {4}; the outer all-at-once call still sees {0, 1}.
    EXPECT_EQ(sets, (std::vector<std::vector<int>>{{4}, {0, 1}}));
}

TEST_F(EventDispatcherTest, UnclaimedTouchReachesNoLaterCallback) {
    // It declines while set to swallow: a declined touch is not claimed, so swallowing does not
    // apply to it.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("declines", false, true), 1);
    auto* onlyEnded = EventListenerTouchAllAtOnce::create();
    onlyEnded->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event*) {
        log.push_back("all.ended" + std::to_string(touches.size()));
    };
    dispatcher->addEventListenerWithFixedPriority(onlyEnded, 2);

    Touch touch;
    sendTouches(EventTouch::EventCode::BEGAN, {&touch});
    sendTouches(EventTouch::EventCode::MOVED, {&touch});
    sendTouches(EventTouch::EventCode::ENDED, {&touch});
    // The all-at-once listener only has an ended callback; the one-by-one one only saw began.
    EXPECT_EQ(log, (Log{"declines.began0", "all.ended1"}));
}

TEST_F(EventDispatcherTest, CustomEventFromATouchCallbackIsDeliveredButAdditionsWaitForTheTouchDispatch) {
    auto* toucher = EventListenerTouchOneByOne::create();
    EventListenerCustom* newcomer = custom("ping", "newcomer");
    // Adds newcomer and dispatches ping from inside the touch dispatch.
    toucher->onTouchBegan = [&](Touch*, Event*) {
        dispatcher->addEventListenerWithFixedPriority(newcomer, 1);
        dispatcher->dispatchCustomEvent("ping");
        log.push_back("touch done");
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(toucher, 1);
    dispatcher->addEventListenerWithFixedPriority(custom("ping", "existing"), 2);

    Touch touch;
    sendTouches(EventTouch::EventCode::BEGAN, {&touch});
    // existing is served, but newcomer, added during the touch dispatch, is not served yet.
    EXPECT_EQ(log, (Log{"existing", "touch done"}));

    log.clear();
    dispatcher->dispatchCustomEvent("ping");
    // After the touch dispatch newcomer is in place and runs first, by its priority of 1.
    EXPECT_EQ(log, (Log{"newcomer", "existing"}));
}

TEST_F(EventDispatcherTest, KeyboardAndAccelerationReachTheirListeners) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [this](EventKeyboard::KeyCode code, Event*) {
        log.push_back("released" + std::to_string(static_cast<int>(code)));
    };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    EventKeyboard pressed(static_cast<EventKeyboard::KeyCode>(7), true);  // no pressed callback: skipped
    EventKeyboard released(static_cast<EventKeyboard::KeyCode>(42), false);
    dispatcher->dispatchEvent(&pressed);
    dispatcher->dispatchEvent(&released);

    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([this](Acceleration* a, Event*) {
            // std::to_string prints with six decimals, hence 0.500000 and 2.000000.
            log.push_back("acc" + std::to_string(a->x) + "," + std::to_string(a->timestamp));
        }),
        1);
    Acceleration sample;
    sample.x = 0.5;
    sample.timestamp = 2.0;
    EventAcceleration acceleration(sample);
    dispatcher->dispatchEvent(&acceleration);
    // Only the release reaches the keyboard listener.
    EXPECT_EQ(log, (Log{"released42", "acc0.500000,2.000000"}));
}

TEST_F(EventDispatcherTest, CurrentTargetIsTheListenersNode) {
    std::vector<Node*> targets;
    auto* atNode = EventListenerCustom::create("e", [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    auto* fixed = EventListenerCustom::create("e", [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    addRunning(atNode, fakeNode(3));
    dispatcher->addEventListenerWithFixedPriority(fixed, 1);
    dispatcher->dispatchCustomEvent("e");
    // A scene-graph listener's current target is its node; a fixed-priority listener has none.
    EXPECT_EQ(targets, (std::vector<Node*>{fakeNode(3), nullptr}));
}

TEST_F(EventDispatcherTest, RemovingANodesListenersTakesQueuedOnesToo) {
    auto alive = std::make_shared<int>(0);
    // a and a2 on node 0 share the counter with the queued listener made below.
    addRunning(custom("e", "a", alive), fakeNode(0));
    addRunning(custom("f", "a2", alive), fakeNode(0));
    addRunning(custom("e", "b"), fakeNode(1));
    // Queued during a dispatch, then removed with its node before it ever joined.
    auto addThenRemoveNode = [&](EventCustom*) {
        dispatcher->addEventListenerWithSceneGraphPriority(custom("e", "queued", alive), fakeNode(0));
        // Removes node 0's listeners: a, a2 and the listener just queued for it.
        dispatcher->removeEventListenersForTarget(fakeNode(0));
    };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("g", addThenRemoveNode), 1);
    dispatcher->dispatchCustomEvent("g");
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The queued one is gone; the two removed during the dispatch wait, unregistered, for the
    // next dispatch of their own ids.
    EXPECT_EQ(alive.use_count(), 3);

    // Resumed so that a paused state cannot explain their silence.
    dispatcher->resumeEventListenersForTarget(fakeNode(0));
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("f");
    EXPECT_EQ(log, (Log{"b"}));
    // Dispatching e and f purged a and a2, leaving only the local.
    EXPECT_EQ(alive.use_count(), 1);
}

TEST_F(EventDispatcherTest, RemoveAllKeepsInternalIdsAndRemoveByIdDropsOneId) {
    // A listener on an id that removeAllEventListeners() keeps.
    dispatcher->addEventListenerWithFixedPriority(custom("event_come_to_background", "internal"), 1);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "e"), 1);
    dispatcher->addEventListenerWithFixedPriority(custom("f", "f"), 1);

    // Drops every listener of id f and no other.
    dispatcher->removeEventListenersForListenerID("f");
    dispatcher->dispatchCustomEvent("f");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (Log{"e"}));

    log.clear();
    dispatcher->removeAllEventListeners();
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("event_come_to_background");
    // Only the kept id's listener is still served.
    EXPECT_EQ(log, (Log{"internal"}));
}

TEST_F(EventDispatcherTest, RemoveAllInsideACallbackSkipsTheRestAndFreesEverythingAfterwards) {
    auto alive = std::make_shared<int>(0);
    auto removeAll = [&](EventCustom*) {
        log.push_back("clear");
        dispatcher->removeAllEventListeners();
    };
    // Priority -1 runs before both the scene-graph listener and the priority-2 one, so both are
    // skipped.
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", removeAll), -1);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "after", alive), 2);
    addRunning(custom("e", "graph", alive), fakeNode(0));
    PoolManager::getInstance()->getCurrentPool()->clear();

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (Log{"clear"}));
    // All listeners, the skipped ones included, are freed once the dispatch ends.
    EXPECT_EQ(alive.use_count(), 1);
    dispatcher->dispatchCustomEvent("e");
    // The second dispatch finds no listener left.
    EXPECT_EQ(log, (Log{"clear"}));
}

// A nested dispatch of the id being dispatched must not purge the list the outer dispatch is
// walking: purging would shift the outer walk past a listener, or free the list under it.
TEST_F(EventDispatcherTest, NestedDispatchAfterARemovalLeavesTheOuterWalkIntact) {
    auto alive = std::make_shared<int>(0);
    EventListenerCustom* first = custom("e", "first", alive);
    int depth = 0;
    // On its first call it removes first and dispatches e again from inside; depth stops a second
    // nesting.
    auto removeFirstThenDispatchAgain = [&](EventCustom*) {
        log.push_back("second" + std::to_string(depth));
        if (depth++ == 0) {
            dispatcher->removeEventListener(first);
            dispatcher->dispatchCustomEvent("e");
        }
    };
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", removeFirstThenDispatchAgain), 2);
    dispatcher->addEventListenerWithFixedPriority(custom("e", "third"), 3);
    PoolManager::getInstance()->getCurrentPool()->clear();

    dispatcher->dispatchCustomEvent("e");
    // first, then second0; the nested pass skips the removed first and runs second1 and third; the
    // outer walk then reaches third once more.
    EXPECT_EQ(log, (Log{"first", "second0", "second1", "third", "third"}));
    // first was freed after the outer dispatch ended.
    EXPECT_EQ(alive.use_count(), 1);
}

TEST_F(EventDispatcherTest, OnlyListenerRemovingItselfAndDispatchingAgainIsSafe) {
    auto alive = std::make_shared<int>(0);
    auto* loner = EventListenerTouchOneByOne::create();
    // Removes itself, then sends a new began touch from inside its own callback.
    loner->onTouchBegan = [this, loner, alive](Touch*, Event*) {
        log.push_back("loner");
        dispatcher->removeEventListener(loner);
        Touch again;
        sendTouches(EventTouch::EventCode::BEGAN, {&again});
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(loner, 1);
    PoolManager::getInstance()->getCurrentPool()->clear();

    Touch t0, t1;
    t1.setTouchInfo(1, 0, 0);
    // Two touches: the loner removes itself on the first and serves neither the nested touch nor
    // t1.
    sendTouches(EventTouch::EventCode::BEGAN, {&t0, &t1});
    EXPECT_EQ(log, (Log{"loner"}));
    // The loner is freed even though a dispatch was nested inside its callback.
    EXPECT_EQ(alive.use_count(), 1);
}

TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesEveryListener) {
    auto alive = std::make_shared<int>(0);
    // Three listeners on three ids, each holding the counter.
    dispatcher->addEventListenerWithFixedPriority(custom("e", "a", alive), 1);
    addRunning(custom("e", "b", alive), fakeNode(0));
    dispatcher->addEventListenerWithFixedPriority(custom("event_renderer_recreated", "c", alive), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Four owners: the local and the three listeners.
    EXPECT_EQ(alive.use_count(), 4);
    dispatcher->release();
    // A new dispatcher for TearDown to release.
    dispatcher = new EventDispatcher();
    // Releasing the only reference to the old dispatcher freed all three listeners.
    EXPECT_EQ(alive.use_count(), 1);
}

}  // namespace
}  // namespace tovik
