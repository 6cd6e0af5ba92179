#include <algorithm>
#include <string>
#include <utility>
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

// Exit callbacks that change the tree while a node is taken out of it (its parent sorted or
// emptied again, a newcomer added, the leaving node taken out again and added back) leave each
// node in the tree that lists it, running with it, or in none and stopped, having left once; and
// once the parent is gone, no node points at it.
TEST_F(NodeLifecycleTest, ExitCallbacksMayChangeTheTreeWhileChildrenAreTakenOut) {
    struct Case {
        const char* name;
        bool all;  // p->removeAllChildren(), or p->removeChild(a)
        void (*onExitOfA)(Node* p, Node* a, Node* late);
        std::vector<std::string> staying;  // p's children at the end
    };
    const auto outAgainAndBack = [](Node* p, Node* a, Node*) {
        a->removeFromParent();
        p->addChild(a);
    };
    const auto emptiedAgain = [](Node* p, Node*, Node*) { p->removeAllChildren(); };
    const Case cases[] = {
        {"all, p sorted", true, [](Node* p, Node*, Node*) { p->sortAllChildren(); }, {}},
        {"all, a newcomer added", true, [](Node* p, Node*, Node* late) { p->addChild(late); }, {"late"}},
        {"all, p emptied again", true, emptiedAgain, {}},
        {"all, a out again and back", true, outAgainAndBack, {}},
        {"a, p emptied again", false, emptiedAgain, {}},
        {"a, a out again and back", false, outAgainAndBack, {"b"}},
    };
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            RecordingNode* p = make("p");
            RecordingNode* nodes[] = {make("a"), make("a1"), make("b"), make("late")};
            RecordingNode* leaving = nodes[0];
            p->addChild(leaving, 0);
            leaving->addChild(nodes[1]);
            p->addChild(nodes[2], -1);  // not sorted yet
            p->retain();
            for (RecordingNode* node : nodes) node->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
            bringTo(p, stage);
            bool called = false;
            leaving->setOnExitCallback([&] {
                if (!called) {
                    called = true;
                    c.onExitOfA(p, leaving, nodes[3]);
                }
            });
            log.clear();

            if (c.all) {
                p->removeAllChildren();
            } else {
                p->removeChild(leaving);
            }
            std::vector<std::string> staying;
            for (Node* child : p->getChildren()) staying.push_back(child->getName());
            EXPECT_EQ(staying, c.staying);
            for (RecordingNode* node : nodes) {
                SCOPED_TRACE(node->getName());
                Node* parent = node->getParent();
                if (parent == nullptr) {
                    EXPECT_FALSE(node->isRunning());
                } else {
                    EXPECT_TRUE(parent->getChildren().contains(node));
                    EXPECT_EQ(node->isRunning(), parent->isRunning());
                }
                // a and a1 leave whatever happens; b leaves if taken out; the newcomer stays if added.
                const bool left = node == leaving || node == nodes[1] || (node == nodes[2] && parent == nullptr);
                EXPECT_EQ(std::count(log.begin(), log.end(), node->getName() + ".onExit"), left ? 1 : 0);
                expectToHaveHeardTheTransitionFinish(node, stage == SceneStage::TransitionFinished);
            }

            p->onExit();
            p->release();
            for (RecordingNode* node : nodes) {
                node->removeFromParent();
                node->release();
            }
        }
    }
}

// A node whose last holder lets go of it in a child's exit callback (its parent removes it while
// it empties itself) finishes the removal: each child leaves once, and points at nothing.
TEST_F(NodeLifecycleTest, ANodeLetGoOfByAChildsExitCallbackFinishesEmptyingItself) {
    for (const SceneStage stage : kSceneStages) {
        SCOPED_TRACE(nameOf(stage));
        RecordingNode* sceneRoot = make("root");
        RecordingNode* p = make("p");
        RecordingNode* p1 = make("p1");
        RecordingNode* p2 = make("p2");
        sceneRoot->addChild(p);
        p->addChild(p1);
        p->addChild(p2);
        for (Node* kept : {static_cast<Node*>(sceneRoot), static_cast<Node*>(p1), static_cast<Node*>(p2)}) {
            kept->retain();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();  // the root alone holds p
        bringTo(sceneRoot, stage);
        bool called = false;
        p1->setOnExitCallback([&] {
            if (!called) {
                called = true;
                p->removeFromParent();
            }
        });
        log.clear();
        p->removeAllChildren();
        for (RecordingNode* child : {p1, p2}) {
            SCOPED_TRACE(child->getName());
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_FALSE(child->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), child->getName() + ".onExit"), 1);
            child->release();
        }
        EXPECT_EQ(sceneRoot->getChildrenCount(), 0);
        sceneRoot->onExit();
        sceneRoot->release();
    }
}

// Callbacks that change the tree while the node is entering or leaving (the node taking itself out
// first thing or while its children enter, a sibling taken out or moved while their parent enters
// or leaves, or hears that its transition finished, the parent's children sorted under its walk)
// leave every node listed by its parent or with none, running exactly when its tree's root runs,
// having entered and left in turn and, in a tree whose transition finished, having heard so once.
TEST_F(NodeLifecycleTest, TheRunningFlagFollowsTheTreeWhateverCallbacksDo) {
    // root -> a -> {a1, a2}, root -> b, and x outside; the root runs unless the case says not.
    struct Tree {
        RecordingNode *root, *a, *a1, *a2, *b, *x;
    };
    struct Case {
        const char* name;
        // When false the root starts stopped, and the act enters it: the director's calls follow,
        // up to the stage the row runs in.
        bool rootRuns;
        void (*arrange)(Tree& t);
        void (*act)(Tree& t);
        // One node's onEnter and onExit calls during the act, when the row names one.
        const char* followed = nullptr;
        std::vector<std::string> followedCalls = {};
    };
    const Case cases[] = {
        {"x leaves in its on-enter callback", true,
         [](Tree& t) { t.x->setOnEnterCallback([x = t.x] { x->removeFromParent(); }); },
         [](Tree& t) { t.root->addChild(t.x); }},
        {"x leaves in its onEnter before the node's own entering", true,
         [](Tree& t) { t.x->beforeOwnEnter = [x = t.x] { x->removeFromParent(); }; },
         [](Tree& t) { t.root->addChild(t.x); }},
        {"x leaves, and joins a stopped node, in its onEnter before the node's own", true,
         [](Tree& t) {
             t.b->removeFromParent();
             t.x->beforeOwnEnter = [&t] {
                 t.x->removeFromParent();
                 t.b->addChild(t.x);
             };
         },
         [](Tree& t) { t.root->addChild(t.x); }},
        {"x leaves in its onEnter, and joins b in its onExit, each before the node's own", true,
         [](Tree& t) {
             t.x->beforeOwnEnter = [&t, once = true]() mutable {
                 if (std::exchange(once, false)) t.x->removeFromParent();
             };
             t.x->beforeOwnExit = [&t, once = true]() mutable {
                 if (std::exchange(once, false)) t.b->addChild(t.x);
             };
         },
         [](Tree& t) { t.root->addChild(t.x); }, "x", {"x.onEnter", "x.onExit", "x.onEnter"}},
        {"a is taken out by its child's onEnter while it enters", true,
         [](Tree& t) {
             t.a->removeFromParent();
             t.a2->setOnEnterCallback([a = t.a] { a->removeFromParent(); });
         },
         [](Tree& t) { t.root->addChild(t.a); }},
        {"a is taken out by its first child's onEnter, and its second child never enters", true,
         [](Tree& t) {
             t.a->removeFromParent();
             t.a1->setOnEnterCallback([a = t.a] { a->removeFromParent(); });
         },
         [](Tree& t) { t.root->addChild(t.a); }, "a2", {}},
        {"a2's onEnter takes out a1, which entered, while a enters", false,
         [](Tree& t) { t.a2->setOnEnterCallback([a1 = t.a1] { a1->removeFromParent(); }); },
         [](Tree& t) { t.root->onEnter(); }},
        {"a2's onEnter takes out a1, which entered, without cleanup while a enters", false,
         [](Tree& t) { t.a2->setOnEnterCallback([a1 = t.a1] { a1->removeFromParentAndCleanup(false); }); },
         [](Tree& t) { t.root->onEnter(); }},
        {"a1's onExit takes out a2 while a leaves, and a2 comes back", true,
         [](Tree& t) { t.a1->setOnExitCallback([a2 = t.a2] { a2->removeFromParent(); }); },
         [](Tree& t) {
             t.a->removeFromParent();
             t.root->addChild(t.a2);
         }},
        {"a1's onExit moves a2 to b while a leaves", true,
         [](Tree& t) {
             t.a1->setOnExitCallback([&t] {
                 t.a2->removeFromParent();
                 t.b->addChild(t.a2);
             });
         },
         [](Tree& t) { t.a->removeFromParent(); }, "a2", {"a2.onExit", "a2.onEnter"}},
        {"a's onExit sorts the root's children under the root's exit", true,
         [](Tree& t) {
             t.b->setLocalZOrder(-1);  // the list is [a, b] until sorted
             t.a->setOnExitCallback([root = t.root] { root->sortAllChildren(); });
         },
         [](Tree& t) { t.root->onExit(); }},
        {"a's onEnter takes out b, then a enters again under the root's enter", false,
         [](Tree& t) {
             t.a->setOnEnterCallback([&t, again = false]() mutable {
                 if (again) return;
                 again = true;
                 t.b->removeFromParent();
                 t.a->removeFromParent();
                 t.root->addChild(t.a);
             });
         },
         [](Tree& t) { t.root->onEnter(); }},
        {"a1 hears its transition finish and moves a2 to b", false,
         [](Tree& t) {
             t.a1->setOnEnterTransitionDidFinishCallback([&t] {
                 t.a2->removeFromParent();
                 t.b->addChild(t.a2);
             });
         },
         [](Tree& t) { t.root->onEnter(); }},
        {"a1 hears its transition finish and takes a2 out and back", false,
         [](Tree& t) {
             t.a1->setOnEnterTransitionDidFinishCallback([&t] {
                 t.a2->removeFromParent();
                 t.a->addChild(t.a2);
             });
         },
         [](Tree& t) { t.root->onEnter(); }},
        {"a1 hears its transition finish and takes itself out", false,
         [](Tree& t) { t.a1->setOnEnterTransitionDidFinishCallback([a1 = t.a1] { a1->removeFromParent(); }); },
         [](Tree& t) { t.root->onEnter(); }},
    };
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            Tree t{make("root"), make("a"), make("a1"), make("a2"), make("b"), make("x")};
            t.root->addChild(t.a);
            t.a->addChild(t.a1);
            t.a->addChild(t.a2);
            t.root->addChild(t.b);
            if (c.rootRuns) bringTo(t.root, stage);
            c.arrange(t);
            RecordingNode* const nodes[] = {t.root, t.a, t.a1, t.a2, t.b, t.x};
            std::vector<bool> runningAtStart;
            std::vector<bool> heardAtStart;
            for (RecordingNode* node : nodes) {
                runningAtStart.push_back(node->isRunning());
                heardAtStart.push_back(node->transitionFinished());
            }
            log.clear();

            c.act(t);
            if (!c.rootRuns && stage == SceneStage::TransitionFinished && t.root->isRunning()) {
                t.root->onEnterTransitionDidFinish();
            }
            const bool treeFinished = stage == SceneStage::TransitionFinished;
            for (size_t i = 0; i < std::size(nodes); ++i) {
                expectPlacedInItsTree(nodes[i], t.root);
                expectEntriesAndExitsAlternate(log, nodes[i], runningAtStart[i], heardAtStart[i]);
                expectToHaveHeardTheTransitionFinish(nodes[i], treeFinished);
            }
            if (c.followed != nullptr) {
                const std::string prefix = std::string(c.followed) + ".";
                std::vector<std::string> calls;
                for (const std::string& entry : log) {
                    if (entry == prefix + "onEnter" || entry == prefix + "onExit") calls.push_back(entry);
                }
                EXPECT_EQ(calls, c.followedCalls);
            }
            t.root->onExit();
        }
    }
}

// A node a callback frees in the middle of an operation on it (the parent a child is being added
// to or taken from, the child itself, a sibling the walk has yet to reach) lives until the
// operation is done: each node that remains ends listed by its parent or with none, and has
// entered and left in turn.
TEST_F(NodeLifecycleTest, CallbacksMayLetGoOfWhatAnOperationWorksOn) {
    struct Case {
        const char* name;
        // Sets the callbacks up. Once it is done, the scene root holds `held` and nothing else
        // does; the test holds the root and the child.
        void (*arrange)(Node* root, Node* held, Node* child);
        void (*act)(Node* root, Node* held, Node* child);
    };
    const Case cases[] = {
        {"addChild, the child's onEnter takes the new parent out",
         [](Node*, Node* held, Node* child) { child->setOnEnterCallback([held] { held->removeFromParent(); }); },
         [](Node*, Node* held, Node* child) { held->addChild(child); }},
        {"addChild, the child's onEnter takes the new parent out before the node's own",
         [](Node*, Node* held, Node* child) {
             static_cast<RecordingNode*>(child)->beforeOwnEnter = [held] { held->removeFromParent(); };
         },
         [](Node*, Node* held, Node* child) { held->addChild(child); }},
        {"removeChild, the child's onExitTransitionDidStart takes the parent out, and its onExit reads the parent",
         [](Node*, Node* held, Node* child) {
             held->addChild(child);
             child->setOnExitTransitionDidStartCallback([held] { held->removeFromParent(); });
             // A leaving child names its parent until its callbacks are done.
             child->setOnExitCallback([child] { EXPECT_EQ(child->getParent()->getName(), "held"); });
         },
         [](Node*, Node* held, Node* child) { held->removeChild(child); }},
        {"removeChild, the child's cleanup takes the parent out",
         [](Node*, Node* held, Node* child) {
             held->addChild(child);
             static_cast<RecordingNode*>(child)->onCleanup = [held] { held->removeFromParent(); };
         },
         [](Node*, Node* held, Node* child) { held->removeChild(child); }},
        {"the parent leaves, and the child's onExit takes out a sibling only the tree holds",
         [](Node*, Node* held, Node* child) {
             auto* sibling = new Node();
             sibling->autorelease();
             held->addChild(child);
             held->addChild(sibling);
             child->setOnExitCallback([sibling] { sibling->removeFromParent(); });
         },
         [](Node* root, Node* held, Node*) { root->removeChild(held); }},
    };
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            RecordingNode* sceneRoot = make("root");
            RecordingNode* held = make("held");
            RecordingNode* child = make("child");
            sceneRoot->addChild(held);
            bringTo(sceneRoot, stage);
            sceneRoot->retain();
            child->retain();
            c.arrange(sceneRoot, held, child);
            PoolManager::getInstance()->getCurrentPool()->clear();
            const bool childRan = child->isRunning();
            log.clear();

            c.act(sceneRoot, held, child);
            expectTheChildAloneRemains(log, sceneRoot, child, childRan);
            sceneRoot->onExit();
            sceneRoot->release();
            child->release();
        }
    }
}

// The caller of an addition hands the node's only reference to the node's own callbacks (or its
// child's), which let go of it and take it out: the addition ends on a node that lives until it is
// done, and the tree holds what it held before. So does a node whose override of
// onEnterTransitionDidFinish goes on with work of its own after the base call, where its transition
// callback let go of it.
TEST_F(NodeLifecycleTest, AnAddedNodesCallbacksMayLetGoOfItsOnlyReference) {
    root->retain();  // the fixture's tree outlives the pool clears below
    const auto addHandingOverTheReference = [this](RecordingNode* added, SceneStage stage) {
        added->retain();  // the caller's reference, handed to the callbacks
        bringTo(root, stage);
        PoolManager::getInstance()->getCurrentPool()->clear();

        root->addChild(added);
        EXPECT_EQ(root->getChildrenCount(), 2);
        for (RecordingNode* node : {root, a, a1, b}) {
            expectPlacedInItsTree(node, root);
        }
        root->onExit();
    };
    for (const SceneStage stage : kSceneStages) {
        for (const LettingGoCase& c : kCallbacksThatLetGoOfTheAddedNode) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            RecordingNode* added = make("added");
            RecordingNode* grandchild = make("grandchild");
            added->addChild(grandchild);
            c.arrange(added, grandchild);
            addHandingOverTheReference(added, stage);
        }
    }
    {
        SCOPED_TRACE("its transition callback takes it out and lets go of it, and its override goes on after");
        RecordingNode* added = make("added");
        added->setOnEnterTransitionDidFinishCallback([added] {
            added->removeFromParent();
            added->release();
        });
        addHandingOverTheReference(added, SceneStage::TransitionFinished);
    }
    root->release();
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
