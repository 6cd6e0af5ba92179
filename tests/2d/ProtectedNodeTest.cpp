#include <algorithm>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "tovik/2d/ActionManager.h"
#include "tovik/2d/ProtectedNode.h"
#include "tovik/2d/RotateBy.h"

namespace tovik {
namespace {

// A protected node that logs its draws and life-cycle calls like RecordingNode, and whether it
// was running when each of its protected children entered or left.
class RecordingProtectedNode : public ProtectedNode {
public:
    static RecordingProtectedNode* create(const std::string& name, Log* log) {
        auto* node = new RecordingProtectedNode(log);
        node->setName(name);
        node->autorelease();
        return node;
    }

    using ProtectedNode::visit;
    void draw(Renderer*, const Mat4&, uint32_t) override { _log->push_back(getName()); }
    void onEnter() override {
        _log->push_back(getName() + ".onEnter");
        ProtectedNode::onEnter();
    }
    void onExit() override {
        _log->push_back(getName() + ".onExit");
        ProtectedNode::onExit();
    }
    void cleanup() override {
        _log->push_back(getName() + ".cleanup");
        ProtectedNode::cleanup();
    }

private:
    explicit RecordingProtectedNode(Log* log) : _log(log) {}
    Log* _log;
};

class ProtectedNodeTest : public NodeTest {
protected:
    void SetUp() override { owner = RecordingProtectedNode::create("P", &log); }

    RecordingNode* makeQuiet(const std::string& name) {
        RecordingNode* node = make(name);
        node->logLifeCycle = false;
        return node;
    }

    RecordingProtectedNode* owner = nullptr;
};

TEST_F(ProtectedNodeTest, DrawingInterleavesProtectedAndNormalChildrenByZ) {
    owner->addChild(makeQuiet("n1"), 1);
    owner->addChild(makeQuiet("n0"), 0);
    owner->addChild(makeQuiet("n-1"), -1);
    RecordingNode* p1 = makeQuiet("p1");
    RecordingNode* pMinus1 = makeQuiet("p-1");
    owner->addProtectedChild(p1, 1);
    owner->addProtectedChild(makeQuiet("p0"), 0);
    owner->addProtectedChild(pMinus1, -1);

    visitTree(owner);
    // A protected child of z -1 draws after the normal one of z -1; one of z 0 after the node
    // and before the normal one of z 0.
    EXPECT_EQ(log, (Log{"n-1", "p-1", "P", "p0", "p1", "n0", "n1"}));

    // Reorders take effect at the next visit; equal z goes by the latest order of arrival.
    owner->reorderProtectedChild(pMinus1, -5);
    owner->reorderProtectedChild(p1, -5);
    log.clear();
    visitTree(owner);
    EXPECT_EQ(log, (Log{"n-1", "p-1", "p1", "P", "p0", "n0", "n1"}));
    owner->reorderProtectedChild(pMinus1, -5);
    log.clear();
    visitTree(owner);
    EXPECT_EQ(log, (Log{"n-1", "p1", "p-1", "P", "p0", "n0", "n1"}));
}

TEST_F(ProtectedNodeTest, AChildsOwnZOrderChangeReordersTheListItIsIn) {
    RecordingNode* n = makeQuiet("n");
    RecordingNode* a = makeQuiet("a");
    RecordingNode* b = makeQuiet("b");
    owner->addChild(n, 3);
    owner->addProtectedChild(a, 1);
    owner->addProtectedChild(b, 2);
    visitTree(owner);
    EXPECT_EQ(log, (Log{"P", "a", "b", "n"}));

    a->setLocalZOrder(3);
    log.clear();
    visitTree(owner);
    EXPECT_EQ(log, (Log{"P", "b", "a", "n"}));

    a->setLocalZOrder(-1);
    n->setLocalZOrder(-2);
    log.clear();
    visitTree(owner);
    EXPECT_EQ(log, (Log{"n", "a", "P", "b"}));
    EXPECT_EQ(owner->getChildrenCount(), 1);
    EXPECT_EQ(a->getLocalZOrder(), -1);
}

TEST_F(ProtectedNodeTest, ProtectedNodeKeepsItsPlaceAmongSiblingsAcrossVisits) {
    RecordingNode* root = makeQuiet("root");
    root->logDraws = false;
    root->addChild(makeQuiet("B"));
    root->addChild(owner);
    visitTree(root);

    // Adding a sibling makes the parent sort again: the protected node must not jump ahead of
    // the sibling that arrived before it.
    root->addChild(makeQuiet("C"));
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"B", "P", "C"}));
}

TEST_F(ProtectedNodeTest, NormalChildOperationsNeverTouchProtectedChildren) {
    RecordingNode* normal = makeQuiet("normal");
    RecordingNode* shielded = makeQuiet("shielded");
    owner->addChild(normal, 0, 7);
    owner->addProtectedChild(shielded, 0, 7);

    EXPECT_EQ(owner->getChildByTag(7), normal);
    EXPECT_EQ(owner->getProtectedChildByTag(7), shielded);
    EXPECT_EQ(owner->getProtectedChildByTag(8), nullptr);
    EXPECT_EQ(owner->getChildrenCount(), 1);

    owner->removeAllChildren();
    EXPECT_EQ(owner->getChildrenCount(), 0);
    EXPECT_EQ(owner->getProtectedChildByTag(7), shielded);
    EXPECT_EQ(shielded->getParent(), owner);

    // The child's own z order and tag serve when none are given.
    RecordingNode* defaults = makeQuiet("defaults");
    defaults->setLocalZOrder(-3);
    defaults->setTag(9);
    owner->addProtectedChild(defaults);
    EXPECT_EQ(owner->getProtectedChildByTag(9), defaults);
    EXPECT_EQ(defaults->getLocalZOrder(), -3);
    owner->addProtectedChild(makeQuiet("z5"), 5);
    EXPECT_EQ(owner->getProtectedChildByTag(-1)->getLocalZOrder(), 5);
}

TEST_F(ProtectedNodeTest, RefusesChildrenThatWouldBreakTheTree) {
    RecordingNode* adopted = makeQuiet("adopted");
    RecordingNode* elsewhere = makeQuiet("elsewhere");
    elsewhere->addChild(adopted);
    RecordingNode* root = makeQuiet("root");
    root->addChild(owner);

    owner->addProtectedChild(nullptr);
    owner->addProtectedChild(adopted, 0, 1);
    owner->addProtectedChild(owner, 0, 2);
    owner->addProtectedChild(root, 0, 3);  // its own ancestor

    EXPECT_EQ(adopted->getParent(), elsewhere);
    EXPECT_EQ(root->getParent(), nullptr);
    for (int tag : {1, 2, 3}) {
        EXPECT_EQ(owner->getProtectedChildByTag(tag), nullptr) << tag;
    }
    log.clear();
    visitTree(root);
    EXPECT_EQ(log, (Log{"root", "P"}));
}

TEST_F(ProtectedNodeTest, ProtectedChildrenEnterAndLeaveAfterTheNode) {
    owner->addChild(make("n"));
    RecordingNode* protectedChild = make("p");
    owner->addProtectedChild(protectedChild);
    bool ownerRunningAtEnter = false;
    bool ownerRunningAtExit = true;
    protectedChild->setOnEnterCallback([&] { ownerRunningAtEnter = owner->isRunning(); });
    protectedChild->setOnExitCallback([&] { ownerRunningAtExit = owner->isRunning(); });

    owner->onEnter();
    owner->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (Log{"P.onEnter", "n.onEnter", "p.onEnter", "n.onEnterTransitionDidFinish",
                        "p.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(ownerRunningAtEnter);
    EXPECT_TRUE(protectedChild->isRunning());

    log.clear();
    owner->onExitTransitionDidStart();
    owner->onExit();
    owner->cleanup();
    EXPECT_EQ(log, (Log{"n.onExitTransitionDidStart", "p.onExitTransitionDidStart", "P.onExit", "n.onExit",
                        "p.onExit", "P.cleanup", "n.cleanup", "p.cleanup"}));
    EXPECT_FALSE(ownerRunningAtExit);
    EXPECT_FALSE(protectedChild->isRunning());
}

TEST_F(ProtectedNodeTest, ChildrenAddedToARunningNodeEnterAtOnceAndRemovalCleansUp) {
    owner->onEnter();
    RecordingNode* early = make("early");
    log.clear();
    owner->addProtectedChild(early);
    EXPECT_EQ(log, (Log{"early.onEnter"}));  // the node's transition has not finished

    owner->onEnterTransitionDidFinish();
    RecordingNode* late = make("late");
    log.clear();
    owner->addProtectedChild(late);
    EXPECT_EQ(log, (Log{"late.onEnter", "late.onEnterTransitionDidFinish"}));

    late->runAction(RotateBy::create(1.0f, 90.0f));
    early->runAction(RotateBy::create(1.0f, 90.0f));
    const uint32_t lateReferences = late->getReferenceCount();

    log.clear();
    owner->removeProtectedChild(late, true);
    EXPECT_EQ(log, (Log{"late.onExitTransitionDidStart", "late.onExit", "late.cleanup"}));
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(late->getNumberOfRunningActions(), 0);
    // The node's reference and the action manager's went.
    EXPECT_EQ(late->getReferenceCount(), lateReferences - 2);

    log.clear();
    owner->removeProtectedChildByTag(-1, false);
    EXPECT_EQ(log, (Log{"early.onExitTransitionDidStart", "early.onExit"}));
    EXPECT_EQ(early->getNumberOfRunningActions(), 1);  // no cleanup asked
    EXPECT_EQ(owner->getProtectedChildByTag(-1), nullptr);
    early->stopAllActions();

    // Removing what is not a protected child changes nothing.
    RecordingNode* stranger = make("stranger");
    owner->addChild(stranger);
    log.clear();
    owner->removeProtectedChild(stranger, true);
    owner->removeProtectedChild(nullptr, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(stranger->getParent(), owner);
}

TEST_F(ProtectedNodeTest, RemovingAllProtectedChildren) {
    owner->onEnter();
    owner->addProtectedChild(make("a"));
    owner->addProtectedChild(make("b"));
    log.clear();
    owner->removeAllProtectedChildren();
    EXPECT_EQ(log, (Log{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onExitTransitionDidStart",
                        "b.onExit", "b.cleanup"}));
    EXPECT_EQ(owner->getProtectedChildByTag(-1), nullptr);

    RecordingNode* kept = make("kept");
    owner->addProtectedChild(kept);
    log.clear();
    owner->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(log, (Log{"kept.onExitTransitionDidStart", "kept.onExit"}));
    EXPECT_EQ(kept->getParent(), nullptr);
    owner->onExit();
}

// An exit callback may change the protected children while they are taken out: each node ends in
// a list that holds it or in none, leaves once, and what the callback adds stays.
TEST_F(ProtectedNodeTest, ExitCallbacksMayChangeTheProtectedChildrenWhileTheyAreTakenOut) {
    struct Case {
        const char* name;
        bool all;  // owner->removeAllProtectedChildren(), or owner->removeProtectedChild(a)
        void (*onExitOfA)(ProtectedNode* owner, Node* a, Node* late);
        std::vector<std::string> staying;  // the owner's protected children at the end
    };
    const auto outAgainAndBack = [](ProtectedNode* owner, Node* a, Node*) {
        owner->removeProtectedChild(a, true);
        owner->addProtectedChild(a);
    };
    const auto emptiedAgain = [](ProtectedNode* owner, Node*, Node*) { owner->removeAllProtectedChildren(); };
    const Case cases[] = {
        {"all, sorted", true, [](ProtectedNode* owner, Node*, Node*) { owner->sortAllProtectedChildren(); }, {}},
        {"all, a newcomer added", true, [](ProtectedNode* owner, Node*, Node* late) { owner->addProtectedChild(late); },
         {"late"}},
        {"all, emptied again", true, emptiedAgain, {}},
        {"all, a out again and back", true, outAgainAndBack, {}},
        {"a, emptied again", false, emptiedAgain, {}},
        {"a, a out again and back", false, outAgainAndBack, {"b"}},
    };
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            owner = RecordingProtectedNode::create("P", &log);
            RecordingNode* nodes[] = {make("a"), make("b"), make("late")};
            for (int tag = 0; tag < 3; ++tag) nodes[tag]->setTag(tag);
            RecordingNode* leaving = nodes[0];
            owner->addProtectedChild(leaving, 0);
            owner->addProtectedChild(nodes[1], -1);  // not sorted yet
            owner->retain();
            for (RecordingNode* node : nodes) node->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
            bringTo(owner, stage);
            bool called = false;
            leaving->setOnExitCallback([&] {
                if (!called) {
                    called = true;
                    c.onExitOfA(owner, leaving, nodes[2]);
                }
            });
            log.clear();

            if (c.all) {
                owner->removeAllProtectedChildren();
            } else {
                owner->removeProtectedChild(leaving, true);
            }
            const Log calls = log;
            // What is drawn is what the list holds, each once.
            log.clear();
            visitTree(owner);
            std::vector<std::string> staying;
            for (const std::string& drawn : log) {
                if (drawn != "P") staying.push_back(drawn);
            }
            EXPECT_EQ(staying, c.staying);
            log.clear();
            for (RecordingNode* node : nodes) {
                SCOPED_TRACE(node->getName());
                if (node->getParent() == nullptr) {
                    EXPECT_FALSE(node->isRunning());
                } else {
                    EXPECT_EQ(node->getParent(), owner);
                    EXPECT_EQ(owner->getProtectedChildByTag(node->getTag()), node);
                    EXPECT_TRUE(node->isRunning());
                }
                expectToHaveHeardTheTransitionFinish(node, stage == SceneStage::TransitionFinished);
                const bool left = node == leaving || (node == nodes[1] && node->getParent() == nullptr);
                EXPECT_EQ(std::count(calls.begin(), calls.end(), node->getName() + ".onExit"), left ? 1 : 0);
            }

            owner->onExit();
            owner->removeAllProtectedChildren();
            owner->release();
            for (RecordingNode* node : nodes) node->release();
        }
    }
}

// Takes the owner out of the tree with the child as its protected child, the test's reference the
// last to let go of it.
void outOfTheTreeToDie(ProtectedNode* owner, RecordingNode* child) {
    owner->retain();
    owner->removeFromParent();
    owner->addProtectedChild(child);
}

// A protected node a callback frees in the middle of an operation on it lives until the operation
// is done, and a dying one runs no callback that can reach it: each protected child ends listed by
// the node or with no parent, and has entered and left in turn.
TEST_F(ProtectedNodeTest, CallbacksMayLetGoOfTheProtectedNodeAnOperationWorksOn) {
    struct Case {
        const char* name;
        // Sets the callbacks up. Once it is done, the scene root holds the owner and nothing else
        // does (or, where the owner dies, the test alone holds it); the owner's ordinary child,
        // `sibling`, only the owner holds.
        void (*arrange)(ProtectedNode* owner, RecordingNode* child, Node* sibling);
        void (*act)(ProtectedNode* owner, RecordingNode* child);
    };
    const Case cases[] = {
        {"addProtectedChild, the child's onEnter takes the owner out",
         [](ProtectedNode* owner, RecordingNode* child, Node*) {
             child->setOnEnterCallback([owner] { owner->removeFromParent(); });
         },
         [](ProtectedNode* owner, RecordingNode* child) { owner->addProtectedChild(child); }},
        {"removeAllProtectedChildren, the child's onExit takes the owner out",
         [](ProtectedNode* owner, RecordingNode* child, Node*) {
             owner->addProtectedChild(child);
             child->setOnExitCallback([owner] { owner->removeFromParent(); });
         },
         [](ProtectedNode* owner, RecordingNode*) { owner->removeAllProtectedChildren(); }},
        {"removeProtectedChild, the child's onExit takes the owner out",
         [](ProtectedNode* owner, RecordingNode* child, Node*) {
             owner->addProtectedChild(child);
             child->setOnExitCallback([owner] { owner->removeFromParent(); });
         },
         [](ProtectedNode* owner, RecordingNode* child) { owner->removeProtectedChild(child); }},
        {"the owner dies, and the child's cleanup empties its parent",
         [](ProtectedNode* owner, RecordingNode* child, Node*) {
             outOfTheTreeToDie(owner, child);
             child->onCleanup = [child] {
                 if (Node* parent = child->getParent()) parent->removeAllChildren();
             };
         },
         [](ProtectedNode* owner, RecordingNode*) { owner->release(); }},
        {"the owner dies, and the child's cleanup takes the owner's ordinary child out",
         [](ProtectedNode* owner, RecordingNode* child, Node* sibling) {
             outOfTheTreeToDie(owner, child);
             child->onCleanup = [sibling] {
                 if (Node* parent = sibling->getParent()) parent->removeChild(sibling);
             };
         },
         [](ProtectedNode* owner, RecordingNode*) { owner->release(); }},
        {"the owner dies, and the child's cleanup empties the parent of the owner's ordinary child",
         [](ProtectedNode* owner, RecordingNode* child, Node* sibling) {
             outOfTheTreeToDie(owner, child);
             child->onCleanup = [sibling] {
                 if (Node* parent = sibling->getParent()) parent->removeAllChildren();
             };
         },
         [](ProtectedNode* owner, RecordingNode*) { owner->release(); }},
    };
    for (const SceneStage stage : kSceneStages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(stage));
            RecordingNode* sceneRoot = make("root");
            auto* held = RecordingProtectedNode::create("P", &log);
            RecordingNode* child = make("child");
            auto* sibling = new Node();
            sibling->autorelease();
            held->addChild(sibling);
            sceneRoot->addChild(held);
            bringTo(sceneRoot, stage);
            sceneRoot->retain();
            child->retain();
            c.arrange(held, child, sibling);
            PoolManager::getInstance()->getCurrentPool()->clear();
            const bool childRan = child->isRunning();
            log.clear();

            c.act(held, child);
            expectTheChildAloneRemains(log, sceneRoot, child, childRan);
            sceneRoot->onExit();
            sceneRoot->release();
            child->release();
        }
    }
}

// A protected child's cleanup, run as its owner dies, that moves the owner's ordinary child to
// another node leaves it there: the dying owner's children stop naming it before any cleanup, so
// the move is the one that counts.
TEST_F(ProtectedNodeTest, AnOrdinaryChildMovedAsItsOwnerDiesKeepsItsNewParent) {
    RecordingNode* sibling = makeQuiet("sibling");
    RecordingNode* child = makeQuiet("child");
    RecordingNode* elsewhere = makeQuiet("elsewhere");
    owner->addChild(sibling);
    owner->addProtectedChild(child);
    child->onCleanup = [sibling, elsewhere] {
        if (sibling->getParent() == nullptr) elsewhere->addChild(sibling);
    };
    for (Node* kept : {static_cast<Node*>(owner), static_cast<Node*>(elsewhere)}) kept->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    owner->release();
    ASSERT_EQ(elsewhere->getChildrenCount(), 1);
    EXPECT_EQ(elsewhere->getChildren().at(0)->getParent(), elsewhere);
    elsewhere->release();
}

TEST_F(ProtectedNodeTest, DyingNodeCleansUpProtectedChildrenKeptElsewhere) {
    RecordingNode* survivor = make("survivor");
    survivor->retain();
    survivor->runAction(RotateBy::create(1.0f, 90.0f));
    {
        auto* dying = new ProtectedNode();
        dying->addProtectedChild(survivor);
        dying->release();
    }
    EXPECT_EQ(survivor->getParent(), nullptr);
    EXPECT_EQ(survivor->getNumberOfRunningActions(), 0);
    survivor->release();
}

TEST_F(ProtectedNodeTest, ColourAndOpacityCascadeToBothLists) {
    RecordingNode* normal = makeQuiet("normal");
    RecordingNode* shielded = makeQuiet("shielded");
    owner->addChild(normal);
    owner->addProtectedChild(shielded);

    owner->setCascadeColorEnabled(true);
    owner->setCascadeOpacityEnabled(true);
    owner->setColor(Color3B(255, 128, 0));
    owner->setOpacity(128);
    EXPECT_EQ(normal->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(shielded->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(shielded->getDisplayedOpacity(), 128);

    // A child added to a cascading node takes the cascaded values at once.
    RecordingNode* late = makeQuiet("late");
    late->setColor(Color3B(200, 200, 200));
    owner->addProtectedChild(late);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(200, 100, 0));  // 200 x 128 / 255, truncated
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    owner->setCascadeColorEnabled(false);
    EXPECT_EQ(normal->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(shielded->getDisplayedColor(), Color3B::WHITE);

    // Switching opacity cascading off reaches only the normal children.
    owner->setCascadeOpacityEnabled(false);
    EXPECT_EQ(normal->getDisplayedOpacity(), 255);
    EXPECT_EQ(shielded->getDisplayedOpacity(), 128);
}

}  // namespace
}  // namespace tovik
