// Scene-graph listeners are served in the drawing order of their nodes in the running scene,
// the node drawn last first.
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/2d/Scene.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/EventTouch.h"
#include "tovik/base/Touch.h"

namespace tovik {
namespace {

class NodeEventPriorityTest : public NodeTest {
protected:
    void SetUp() override {
        dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        scene = Scene::create();
        scene->setName("scene");
        touch.setTouchInfo(0, 10, 10);
        run(scene);
    }

    // Makes the scene the director's running scene at once, as the next frame would.
    static void run(Scene* root) {
        Director::getInstance()->runWithScene(root);
        Director::getInstance()->setNextScene();
    }

    RecordingNode* node(const std::string& name) {
        RecordingNode* n = make(name);
        n->logLifeCycle = false;
        return n;
    }

    // A swallowing one-by-one listener on the node that claims the touch when `claims`.
    void listenToTouches(Node* target, bool claims = true) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        const std::string name = target->getName();
        listener->onTouchBegan = [this, name, claims](Touch*, Event*) {
            log.push_back(name + ".began");
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
        listener->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, target);
    }

    void send(EventTouch::EventCode code) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        dispatcher->dispatchEvent(&event);
    }
    // Who is asked first, when nobody claims.
    Log beganOrder() {
        log.clear();
        send(EventTouch::EventCode::BEGAN);
        send(EventTouch::EventCode::CANCELLED);
        return log;
    }

    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    Touch touch;
};

TEST_F(NodeEventPriorityTest, ChildDrawnOnTopSwallowsTheTouch) {
    RecordingNode* parent = node("parent");
    scene->addChild(parent);
    listenToTouches(parent);
    RecordingNode* child = node("child");
    parent->addChild(child);
    listenToTouches(child);

    send(EventTouch::EventCode::BEGAN);
    send(EventTouch::EventCode::MOVED);
    send(EventTouch::EventCode::ENDED);
    EXPECT_EQ(log, (Log{"child.began", "child.moved", "child.ended"}));
}

TEST_F(NodeEventPriorityTest, OrderFollowsLocalAndGlobalZ) {
    RecordingNode* a = node("a");
    RecordingNode* b = node("b");
    RecordingNode* under = node("under");
    scene->addChild(a);
    scene->addChild(b);
    a->addChild(under, -1);  // drawn before a
    listenToTouches(a, false);
    listenToTouches(b, false);
    listenToTouches(under, false);
    listenToTouches(scene, false);
    EXPECT_EQ(beganOrder(), (Log{"b.began", "a.began", "under.began", "scene.began"}));

    // Raised above b: served first from the next touch, without waiting for a visit.
    a->setLocalZOrder(1);
    EXPECT_EQ(beganOrder(), (Log{"a.began", "under.began", "b.began", "scene.began"}));

    // Moving a node dirties its whole subtree: under now draws above a.
    under->setLocalZOrder(2);
    EXPECT_EQ(beganOrder(), (Log{"under.began", "a.began", "b.began", "scene.began"}));

    // A greater global z order outranks the drawing order of the tree.
    scene->setGlobalZOrder(5);
    EXPECT_EQ(beganOrder(), (Log{"scene.began", "under.began", "a.began", "b.began"}));
}

TEST_F(NodeEventPriorityTest, NodesOutsideTheRunningSceneOrPausedHearNothing) {
    RecordingNode* inScene = node("inScene");
    RecordingNode* detached = node("detached");
    RecordingNode* paused = node("paused");
    scene->addChild(inScene);
    scene->addChild(paused);
    listenToTouches(inScene, false);
    listenToTouches(detached, false);
    listenToTouches(paused, false);
    paused->pause();
    EXPECT_EQ(beganOrder(), (Log{"inScene.began"}));

    // Entering the scene resumes a node's listeners; leaving pauses them.
    scene->addChild(detached);
    inScene->removeFromParentAndCleanup(false);
    paused->resume();
    EXPECT_EQ(beganOrder(), (Log{"detached.began", "paused.began"}));
}

TEST_F(NodeEventPriorityTest, RecursiveFormsReachTheWholeSubtree) {
    RecordingNode* a = node("a");
    RecordingNode* a1 = node("a1");
    RecordingNode* b = node("b");
    scene->addChild(a);
    a->addChild(a1);
    scene->addChild(b);
    listenToTouches(a, false);
    listenToTouches(a1, false);
    listenToTouches(b, false);

    dispatcher->pauseEventListenersForTarget(a, true);
    EXPECT_EQ(beganOrder(), (Log{"b.began"}));
    dispatcher->resumeEventListenersForTarget(a, true);
    EXPECT_EQ(beganOrder(), (Log{"b.began", "a1.began", "a.began"}));
    dispatcher->removeEventListenersForTarget(a, true);
    EXPECT_EQ(beganOrder(), (Log{"b.began"}));
}

// Starts with no scene running.
class NodeEventPriorityWithoutSceneTest : public NodeEventPriorityTest {
protected:
    void SetUp() override {
        dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        touch.setTouchInfo(0, 10, 10);
    }
};

TEST_F(NodeEventPriorityWithoutSceneTest, ListenersKeepRegistrationOrderUntilASceneRuns) {
    ASSERT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    // Running nodes, but not under the director's running scene.
    Scene* loose = Scene::create();
    loose->onEnter();
    RecordingNode* first = node("first");
    RecordingNode* second = node("second");
    loose->addChild(second, 1);
    loose->addChild(first, 0);
    listenToTouches(first, false);
    listenToTouches(second, false);
    EXPECT_EQ(beganOrder(), (Log{"first.began", "second.began"}));

    loose->onExit();
    run(loose);
    EXPECT_EQ(beganOrder(), (Log{"second.began", "first.began"}));
}

}  // namespace
}  // namespace tovik
