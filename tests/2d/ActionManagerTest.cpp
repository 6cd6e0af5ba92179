// The action manager: the order actions and targets are stepped in, what finishing and
// removing do, and adding and removing from inside a step, which must stay clean under the
// sanitizers.
#include <climits>

#include "ActionTestSupport.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/RotateBy.h"
#include "tovik/2d/ScaleTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/base/Scheduler.h"

namespace tovik {
namespace {

class ActionManagerTest : public ActionTest {
protected:
    RecordingAction* record(const std::string& name, float duration = 1) {
        return RecordingAction::create(name, duration, &log);
    }
};

// A node whose per-frame update logs itself.
class UpdatingNode : public Node {
public:
    static UpdatingNode* create(ActionLog* log) {
        auto* node = new UpdatingNode();
        node->_log = log;
        node->autorelease();
        return node;
    }
    void update(float) override { _log->push_back("node.update"); }

private:
    ActionLog* _log = nullptr;
};

TEST_F(ActionManagerTest, ActionOnANodeNotRunningStartsAtOnceAndStepsOnlyOnceItEnters) {
    PlainNode* node = PlainNode::create();
    ScaleTo* scale = ScaleTo::create(1, 3);
    node->runAction(record("a"));
    node->runAction(scale);
    EXPECT_EQ(log, ActionLog{"a.start"});
    node->setScale(2);  // the start values were read already
    frame();
    frame();
    EXPECT_EQ(log, ActionLog{"a.start"});

    root->addChild(node);  // enters: resumed
    frame();
    frame(0.5f);
    EXPECT_EQ(log, (ActionLog{"a.start", "a.step", "a.update(0.00)", "a.step", "a.update(0.50)"}));
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);  // 1 + (3 - 1) * 0.5

    // Leaving pauses, entering again resumes where it was.
    node->onExit();
    frame(0.5f);
    node->onEnter();
    frame(0.25f);
    EXPECT_EQ(log.back(), "a.update(0.75)");
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedThenReleasedRemovedOnesAreNotStopped) {
    PlainNode* node = makeNode();
    RecordingAction* finishing = record("done", 0.1f);
    node->runAction(finishing);
    node->runAction(record("byAction"));
    RecordingAction* tagged = record("byTag");
    tagged->setTag(3);
    node->runAction(tagged);
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the manager holds them now
    EXPECT_EQ(RecordingAction::liveCount, 3);

    frame();
    frame(0.2f);
    EXPECT_EQ(log.back(), "byTag.update(0.20)");
    EXPECT_NE(std::find(log.begin(), log.end(), "done.stop"), log.end());
    EXPECT_EQ(RecordingAction::liveCount, 2);  // released right after its stop
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);

    log.clear();
    node->stopActionByTag(3);
    EXPECT_EQ(RecordingAction::liveCount, 1);
    node->stopAllActions();
    EXPECT_EQ(RecordingAction::liveCount, 0);
    EXPECT_EQ(log, ActionLog{});  // no stop()
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, StopActionKeepsTheRemovedActionsTargetAndProgress) {
    PlainNode* node = makeNode();
    RecordingAction* action = record("a");
    node->runAction(action);
    frame();
    frame(0.5f);
    node->stopAction(action);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.5f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, TagsFindAndRemoveTheFirstAddedOnly) {
    PlainNode* node = makeNode();
    RecordingAction* first = record("first");
    RecordingAction* second = record("second");
    first->setTag(5);
    second->setTag(5);
    node->runAction(first);
    node->runAction(second);
    EXPECT_EQ(node->getActionByTag(5), first);
    EXPECT_EQ(node->getActionByTag(6), nullptr);
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), second);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionManagerTest, NodeThatNeverRanAnActionIgnoresRemovals) {
    PlainNode* node = makeNode();
    node->stopAllActions();
    node->stopActionByTag(1);
    node->stopAction(record("never run"));
    node->stopAction(nullptr);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    manager()->pauseTarget(node);
    manager()->resumeTarget(node);
    manager()->addAction(nullptr, node, false);
    manager()->addAction(record("x"), nullptr, false);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, SameActionAddedTwiceRunsOnce) {
    PlainNode* node = makeNode();
    RecordingAction* action = record("a");
    node->runAction(action);
    node->runAction(action);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionManagerTest, TargetsStepInTheOrderTheyFirstGotAnActionActionsInTheOrderAdded) {
    PlainNode* b = makeNode();
    PlainNode* a = makeNode();
    b->runAction(record("b1"));
    a->runAction(record("a1"));
    b->runAction(record("b2"));
    log.clear();
    frame();
    EXPECT_EQ(log, (ActionLog{"b1.step", "b1.update(0.00)", "b2.step", "b2.update(0.00)", "a1.step",
                              "a1.update(0.00)"}));

    // An entry emptied and made again goes to the end of the order.
    b->stopAllActions();
    b->runAction(record("b3"));
    log.clear();
    frame();
    EXPECT_EQ(log, (ActionLog{"a1.step", "a1.update(0.02)", "b3.step", "b3.update(0.00)"}));
}

TEST_F(ActionManagerTest, StepRemovingALaterActionSkipsItAndTheNextStillStepsOnce) {
    PlainNode* node = makeNode();
    RecordingAction* a = record("a");
    RecordingAction* b = record("b");
    RecordingAction* c = record("c");
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    a->onStep = [&] { node->stopAction(b); };
    log.clear();
    frame();
    EXPECT_EQ(log, (ActionLog{"a.step", "a.update(0.00)", "c.step", "c.update(0.00)"}));
}

TEST_F(ActionManagerTest, StepRemovingItselfOrAllFinishesSafelyAndTheLoopGoesOn) {
    PlainNode* node = makeNode();
    RecordingAction* a = record("a");
    RecordingAction* b = record("b");
    node->runAction(a);
    node->runAction(b);
    a->onStep = [&] { node->stopAction(a); };
    PoolManager::getInstance()->getCurrentPool()->clear();  // the manager holds the only reference
    log.clear();
    frame();
    // a survived its own step (it reads a member after the hook) and went after it.
    EXPECT_EQ(log, (ActionLog{"a.step", "a.update(0.00)", "b.step", "b.update(0.00)"}));
    EXPECT_EQ(RecordingAction::liveCount, 1);

    b->onStep = [&] { node->stopAllActions(); };
    frame();
    EXPECT_EQ(RecordingAction::liveCount, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, CallbackEndingASequenceStopsAllActionsOfItsNode) {
    PlainNode* node = PlainNode::create();
    root->addChild(node);
    uint32_t countWithoutManager = node->getReferenceCount();
    RecordingAction* other = record("other");
    int calls = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                         ++calls;
                                         node->stopAllActions();
                                     }),
                                     nullptr));
    node->runAction(other);
    EXPECT_EQ(node->getReferenceCount(), countWithoutManager + 1);  // the entry holds the node
    PoolManager::getInstance()->getCurrentPool()->clear();
    frame();
    log.clear();
    frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, ActionLog{});  // the other action was removed before its step, and not stopped
    EXPECT_EQ(RecordingAction::liveCount, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getReferenceCount(), countWithoutManager - 1);  // the pool's went; so did the entry's
}

TEST_F(ActionManagerTest, ManagerKeepsANodeAliveUntilItsLastActionFinishes) {
    PlainNode* node = PlainNode::create();
    bool finished = false;
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { finished = true; }), nullptr));
    root->addChild(node);
    node->removeFromParentAndCleanup(false);  // actions kept, paused
    node->onEnter();                          // running again, though not in the tree
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(node->getReferenceCount(), 1u);  // only the manager's entry holds it
    frame();
    frame(0.1f);
    // The node went with its entry, after its loop; nothing read it afterwards (ASan).
    EXPECT_TRUE(finished);
}

TEST_F(ActionManagerTest, CleanupOfANodeHeldOnlyByTheManagerFinishesBeforeTheNodeGoes) {
    Node* node = PlainNode::create();
    node->runAction(record("a"));
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    node->cleanup();  // drops the entry, and with it the last reference, at its very end (ASan)
    EXPECT_EQ(RecordingAction::liveCount, 0);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepStepThisFrameOnlyAtOrAfterTheCurrentEntry) {
    PlainNode* first = makeNode();
    PlainNode* second = makeNode();
    PlainNode* fresh = makeNode();
    first->runAction(record("first"));
    RecordingAction* adder = record("adder");
    second->runAction(adder);
    bool added = false;
    adder->onStep = [&] {
        if (added) {
            return;
        }
        added = true;
        first->runAction(record("toEarlier"));   // next frame
        second->runAction(record("toCurrent"));  // this frame: the loop re-reads the count
        fresh->runAction(record("toNew"));       // this frame: new entries go to the end
    };
    frame();
    ActionLog steps;
    for (const std::string& line : log) {
        if (line.find(".step") != std::string::npos) {
            steps.push_back(line);
        }
    }
    EXPECT_EQ(steps, (ActionLog{"first.step", "adder.step", "toCurrent.step", "toNew.step"}));
    log.clear();
    frame();
    EXPECT_NE(std::find(log.begin(), log.end(), "toEarlier.update(0.00)"), log.end());
}

TEST_F(ActionManagerTest, CallbackRemovingAWholeTreeWithActionsIsSafe) {
    PlainNode* parent = makeNode();
    PlainNode* child = PlainNode::create();
    PlainNode* grandchild = PlainNode::create();
    parent->addChild(child);
    child->addChild(grandchild);
    PlainNode* later = makeNode();
    // The root's entry comes first in order; the tree's and the later node's follow it.
    root->runAction(CallFunc::create([&] { parent->removeFromParent(); }));
    child->runAction(RotateBy::create(1, 90));
    grandchild->runAction(record("grandchild"));
    later->runAction(record("later"));
    PoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    frame();
    // The tree left with cleanup: its actions went and the nodes died with them.
    EXPECT_EQ(log, (ActionLog{"later.step", "later.update(0.00)"}));
    EXPECT_EQ(RecordingAction::liveCount, 1);
    EXPECT_EQ(root->getChildrenCount(), 1);
}

TEST_F(ActionManagerTest, StopThatRemovesItsOwnActionLeavesNothingBehind) {
    PlainNode* node = makeNode();
    RecordingAction* action = record("a", 0.1f);
    action->onStop = [&] { node->stopAction(action); };
    node->runAction(action);
    PoolManager::getInstance()->getCurrentPool()->clear();
    frame();
    frame(0.1f);
    EXPECT_EQ(RecordingAction::liveCount, 0);  // no reference leaked, none given back twice
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, ReplacingTheManagerMakesTheOldOneForgetTheNode) {
    PlainNode* node = makeNode();
    node->runAction(record("a"));
    auto* other = new ActionManager();
    node->setActionManager(other);
    EXPECT_EQ(manager()->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getActionManager(), other);
    node->runAction(record("b"));
    EXPECT_EQ(other->getNumberOfRunningActionsInTarget(node), 1);
    node->setActionManager(manager());
    other->release();
}

TEST_F(ActionManagerTest, DirectorStepsActionsBeforeEveryOtherPerFrameUpdate) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    UpdatingNode* node = UpdatingNode::create(&log);
    root->addChild(node);
    node->scheduleUpdate();
    scheduler->schedulePerFrame([this](float) { log.push_back("early.update"); }, this, INT_MIN + 1, false);
    node->runAction(record("a"));
    log.clear();
    scheduler->update(1.0f / 60);
    EXPECT_EQ(log, (ActionLog{"a.step", "a.update(0.00)", "early.update", "node.update"}));
    scheduler->unscheduleUpdate(this);
    node->unscheduleUpdate();
}

}  // namespace
}  // namespace tovik
