#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

class NodeLifecycleTest : public NodeTest {
protected:
    void SetUp() override {
        root = make("root");
        a = make("a");
        a1 = make("a1");
        b = make("b");
        root->addChild(a);
        a->addChild(a1);
        root->addChild(b);
    }

    // One frame of timers and updates.
    static void tick() { Director::getInstance()->getScheduler()->update(1.0f / 60); }

    RecordingNode* root = nullptr;
    RecordingNode* a = nullptr;
    RecordingNode* a1 = nullptr;
    RecordingNode* b = nullptr;
};

TEST_F(NodeLifecycleTest, EnterAndExitReachTheSubtreeTopDown) {
    std::vector<bool> parentRunningSeenByChild;
    a1->setOnEnterCallback([&] { parentRunningSeenByChild.push_back(a->isRunning()); });
    a1->setOnExitCallback([&] { parentRunningSeenByChild.push_back(a->isRunning()); });

    root->onEnter();
    root->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (Log{"root.onEnter", "a.onEnter", "a1.onEnter", "b.onEnter", "root.onEnterTransitionDidFinish",
                        "a.onEnterTransitionDidFinish", "a1.onEnterTransitionDidFinish",
                        "b.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(root->isRunning() && a->isRunning() && a1->isRunning() && b->isRunning());

    log.clear();
    root->onExitTransitionDidStart();
    root->onExit();
    EXPECT_EQ(log, (Log{"root.onExitTransitionDidStart", "a.onExitTransitionDidStart", "a1.onExitTransitionDidStart",
                        "b.onExitTransitionDidStart", "root.onExit", "a.onExit", "a1.onExit", "b.onExit"}));
    EXPECT_FALSE(root->isRunning() || a->isRunning() || a1->isRunning() || b->isRunning());
    // Children enter before their parent counts as running; the parent stops before they leave.
    EXPECT_EQ(parentRunningSeenByChild, (std::vector<bool>{false, false}));
}

TEST_F(NodeLifecycleTest, AddingToAndRemovingFromARunningParent) {
    root->onEnter();
    RecordingNode* late = make("late");
    log.clear();
    root->addChild(late);
    EXPECT_EQ(log, (Log{"late.onEnter"}));  // the root's transition has not finished

    root->onEnterTransitionDidFinish();
    RecordingNode* later = make("later");
    log.clear();
    root->addChild(later);
    EXPECT_EQ(log, (Log{"later.onEnter", "later.onEnterTransitionDidFinish"}));

    log.clear();
    root->removeChild(later, false);
    EXPECT_EQ(log, (Log{"later.onExitTransitionDidStart", "later.onExit"}));
    log.clear();
    a->removeFromParent();
    EXPECT_EQ(log, (Log{"a.onExitTransitionDidStart", "a1.onExitTransitionDidStart", "a.onExit", "a1.onExit",
                        "a.cleanup", "a1.cleanup"}));

    log.clear();
    root->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(log, (Log{"b.onExitTransitionDidStart", "b.onExit", "late.onExitTransitionDidStart", "late.onExit"}));
}

TEST_F(NodeLifecycleTest, CallbacksMayAddAndRemoveChildren) {
    RecordingNode* newcomer = make("newcomer");
    // a adds a sibling while entering (the root is not running yet), then removes itself.
    a->setOnEnterCallback([&] { root->addChild(newcomer); });
    root->onEnter();
    EXPECT_TRUE(newcomer->isRunning());  // entered through the root's walk

    RecordingNode* leaver = make("leaver");
    root->addChild(leaver);
    leaver->setOnExitCallback([&] { leaver->removeFromParent(); });
    log.clear();
    root->onExit();
    EXPECT_EQ(log, (Log{"root.onExit", "a.onExit", "a1.onExit", "b.onExit", "newcomer.onExit", "leaver.onExit",
                        "leaver.cleanup"}));
    EXPECT_EQ(root->getChildrenCount(), 3);
}

TEST_F(NodeLifecycleTest, UpdatesAndTimersRunOnlyWhileTheNodeRuns) {
    a->scheduleUpdate();
    b->schedule(schedule_selector(RecordingNode::tick), 0);
    log.clear();
    tick();
    EXPECT_TRUE(log.empty());  // registered paused: not running yet

    root->onEnter();
    tick();  // a timer's first frame only starts its clock
    log.clear();
    tick();
    EXPECT_EQ(log, (Log{"a.update", "b.tick"}));

    // Removed without cleanup: paused while out, resumed when it enters again elsewhere.
    a->retain();
    a->removeFromParentAndCleanup(false);
    log.clear();
    tick();
    EXPECT_EQ(log, (Log{"b.tick"}));
    b->addChild(a);
    a->release();
    log.clear();
    tick();
    EXPECT_EQ(log, (Log{"a.update", "b.tick"}));

    b->unschedule(schedule_selector(RecordingNode::tick));
    a->unscheduleUpdate();
    log.clear();
    tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeLifecycleTest, RemovalWithCleanupStopsTimersForGood) {
    root->onEnter();
    a1->scheduleUpdate();
    b->schedule(schedule_selector(RecordingNode::tick), 0);
    a->retain();
    a->removeFromParent();
    b->cleanup();
    root->addChild(a);  // entering again resumes nothing: the timers are gone
    a->release();
    log.clear();
    tick();
    tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeLifecycleTest, NodeDyingWithTimersTakesThemAlong) {
    Node* orphan = make("orphan");
    static_cast<RecordingNode*>(orphan)->scheduleUpdate();
    orphan->onEnter();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the orphan and the whole tree go
    tick();  // would call into freed nodes if the scheduler still held them
    EXPECT_EQ(log, (Log{"orphan.onEnter"}));
}

TEST_F(NodeLifecycleTest, ListenersFollowTheNodeInAndOutOfTheScene) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    auto* listener = EventListenerCustom::create("ping", [this](EventCustom*) { log.push_back("a1 heard"); });
    listener->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, a1);

    log.clear();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(log.empty());  // paused until the node runs

    root->onEnter();
    log.clear();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(log, (Log{"a1 heard"}));

    // Removed with cleanup: paused at once, and gone with the node.
    a->removeFromParent();
    log.clear();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(listener->isRegistered());  // cleanup leaves listeners to the node's death
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(listener->isRegistered());
    listener->release();
}

TEST_F(NodeLifecycleTest, ListenerOfANodeAlreadyRunningIsServedAtOnce) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    root->onEnter();
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("ping", [this](EventCustom*) { log.push_back("b heard"); }), b);
    log.clear();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(log, (Log{"b heard"}));
}

TEST_F(NodeLifecycleTest, MovingToAnotherSchedulerOrDispatcherTakesNothingAlong) {
    root->onEnter();
    b->scheduleUpdate();
    auto* otherScheduler = new Scheduler();
    b->setScheduler(otherScheduler);
    log.clear();
    tick();
    otherScheduler->update(1.0f / 60);
    EXPECT_TRUE(log.empty());  // the old one forgot it; the new one never had it
    b->scheduleUpdate();
    otherScheduler->update(1.0f / 60);
    EXPECT_EQ(log, (Log{"b.update"}));
    b->setScheduler(Director::getInstance()->getScheduler());
    otherScheduler->release();

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    auto* listener = EventListenerCustom::create("ping", [](EventCustom*) {});
    dispatcher->addEventListenerWithSceneGraphPriority(listener, b);
    auto* otherDispatcher = new EventDispatcher();
    b->setEventDispatcher(otherDispatcher);
    EXPECT_FALSE(listener->isRegistered());
    b->setEventDispatcher(dispatcher);
    otherDispatcher->release();
}

}  // namespace
}  // namespace tovik
